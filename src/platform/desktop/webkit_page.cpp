/*
 * Shows a web page in an undecorated GTK window of its own, laid over the part of the client's
 * screen that the margins leave free. Margins and visibility feed Place, which turns them and the
 * shared screen area into a position, size and zoom. In the other direction, WebKit's signals
 * arrive in static handlers that copy what they need and queue a call on the shared object instead
 * of calling back directly. Text is read by an asynchronous script that holds only a weak
 * reference to the page's state, since the page may be gone when it ends.
 */
#include "platform/desktop/webkit_page.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace rorizar {

namespace {

// The name pages post to: window.webkit.messageHandlers.client.postMessage(text).
constexpr const char* kMessageChannel = "client";
// The test for a body gives an empty string instead of a script error while the document has none.
constexpr const char* kPageTextScript = "document.body ? document.body.innerText : ''";

class WebKitPage final : public DesktopWebPage {
 public:
  explicit WebKitPage(std::shared_ptr<WebPagesShared> shared)
      : shared_(std::move(shared)), state_(std::make_shared<PageState>()) {
    // Each page has a session of its own: nothing a page stores outlives it.
    context_ = webkit_web_context_new_ephemeral();
    content_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    // Takes over the new widget's floating reference, so the view stays valid after the window
    // that contains it is destroyed, until the destructor's own unref.
    g_object_ref_sink(view_);
    webkit_user_content_manager_register_script_message_handler(content_, kMessageChannel);
    // The part after the colons must equal kMessageChannel, or messages from the page never reach
    // the handler.
    g_signal_connect(content_, "script-message-received::client", G_CALLBACK(&OnScriptMessage),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&OnLoadFailed), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_title(GTK_WINDOW(window_), "Rorizar");
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    shared_->pages.push_back(this);
  }

  ~WebKitPage() override {
    // The list holds raw pointers, so the entry must go before the page does.
    std::erase(shared_->pages, this);
    // Nothing may call into this page once it is gone: its signals go first, then its windows.
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_try_close(view_);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(view_);
    g_object_unref(content_);
    g_object_unref(context_);
  }

  void Init(WebViewCallbacks callbacks) override { state_->callbacks = std::move(callbacks); }

  void ClearCookies() override {
    // A time span of 0 covers cookies of every age. The clearing is asynchronous and its outcome
    // is not reported.
    webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(context_),
                                      WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
  }

  void SetMargins(int left, int top, int right, int bottom) override {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    Place();
  }

  void SetVisibility(bool visible) override {
    visible_ = visible;
    if (visible) {
      // Placed before it is shown, so that it does not first appear elsewhere. KeepAboveClient has
      // to follow showing, because the GDK window it needs exists only once the widget is
      // realized. The second Place acts only if the area has changed or the first call had none.
      Place();
      gtk_widget_show_all(window_);
      KeepAboveClient();
      Place();
    } else {
      gtk_widget_hide(window_);
    }
  }

  void Load(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }

  void EvaluateJS(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  bool Visible() const override { return visible_; }

  void PaintOnto(cairo_t* cr) override {
    if (!visible_ || !gtk_widget_get_visible(window_)) return;
    cairo_save(cr);
    cairo_translate(cr, left_, top_);
    gtk_widget_draw(GTK_WIDGET(view_), cr);
    cairo_restore(cr);
  }

  std::string Address() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : "";
  }

  std::string Text() override {
    // Returns the text of the last finished read and starts a new one unless one is still running,
    // so callers poll and get an empty string at first. OnTextRead frees the heap-allocated weak
    // pointer.
    if (!state_->textRequested) {
      state_->textRequested = true;
      auto* weak = new std::weak_ptr<PageState>(state_);
      webkit_web_view_evaluate_javascript(view_, kPageTextScript, -1, nullptr, nullptr, nullptr,
                                          &OnTextRead, weak);
    }
    return state_->text;
  }

  void Place() override {
    if (!visible_ || !shared_->screenArea) return;
    const std::optional<DisplayArea> screen = shared_->screenArea();
    if (!screen) return;
    // With a screen at 100, 50 of 800 by 600 and margins 10, 20, 30, 40, the window goes to 110,
    // 70 with size 760 by 540. Margins wider than the screen still leave one pixel, as GTK needs a
    // positive size.
    DisplayArea area{screen->x + left_, screen->y + top_,
                     std::max(1, screen->width - left_ - right_),
                     std::max(1, screen->height - top_ - bottom_), screen->unitScale};
    if (placed_ && area == area_) return;
    area_ = area;
    placed_ = true;
    if (area.unitScale > 0) webkit_web_view_set_zoom_level(view_, area.unitScale);
    // The size request is also the window's minimum, so it is lowered before the resize; an old
    // larger one would stop the window from shrinking.
    gtk_widget_set_size_request(window_, area.width, area.height);
    gtk_window_resize(GTK_WINDOW(window_), area.width, area.height);
    gtk_window_move(GTK_WINDOW(window_), area.x, area.y);
  }

 private:
  void KeepAboveClient() {
    GdkWindow* own = gtk_widget_get_window(window_);
    GdkDisplay* display = gdk_display_get_default();
    if (own == nullptr || shared_->nativeWindow == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* client = gdk_x11_window_foreign_new_for_display(display, shared_->nativeWindow);
    if (client == nullptr) return;
    // The transient hint asks the window manager to keep this window above the client's. It works
    // on X11 only, where the client's window can be wrapped from its numeric id.
    gdk_window_set_transient_for(own, client);
    g_object_unref(client);
  }

  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gchar* text = jsc_value_to_string(value);
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    // The length is in bytes, and a message of exactly the limit still passes. A longer one is
    // dropped and only its length is reported.
    if (length > kLongestPageMessage) {
      g_free(text);
      page->shared_->Queue(page->state_, [length](const WebViewCallbacks& c) {
        if (c.onRefusedMessage) c.onRefusedMessage(length);
      });
      return;
    }
    // The queued call gets its own copy, because the C string is freed here.
    std::string message = text != nullptr ? text : "";
    g_free(text);
    page->shared_->Queue(page->state_, [message](const WebViewCallbacks& c) {
      if (c.onMessage) c.onMessage(message);
    });
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    std::string url = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
      // Cleared at each start, so that one failure does not silence the finish of the next load.
      page->state_->failedLoad = false;
      page->shared_->Queue(page->state_, [url](const WebViewCallbacks& c) {
        if (c.onStarted) c.onStarted(url);
      });
    } else if (event == WEBKIT_LOAD_FINISHED) {
      // A failed load ends too; it was reported as an error and is no page to work in.
      if (page->state_->failedLoad) return;
      page->shared_->Queue(page->state_, [url](const WebViewCallbacks& c) {
        if (c.onLoaded) c.onLoaded(url);
      });
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                               gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    page->state_->failedLoad = true;
    std::string why = error != nullptr && error->message != nullptr ? error->message : "";
    page->shared_->Queue(page->state_, [why](const WebViewCallbacks& c) {
      if (c.onError) c.onError(why);
    });
    // FALSE leaves the failure unhandled for WebKit, which then shows its stock error page.
    return FALSE;
  }

  static void OnTextRead(GObject* source, GAsyncResult* result, gpointer data) {
    // Owning the pointer here frees it on every return path.
    std::unique_ptr<std::weak_ptr<PageState>> weak(static_cast<std::weak_ptr<PageState>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::shared_ptr<PageState> state = weak->lock();
    // Reset even when the script failed; otherwise Text would never start another read.
    if (state) state->textRequested = false;
    if (value == nullptr) {
      if (error != nullptr) g_error_free(error);
      return;
    }
    if (state) {
      gchar* text = jsc_value_to_string(value);
      state->text = text != nullptr ? text : "";
      g_free(text);
    }
    // Unlike the value in OnScriptMessage, which is borrowed, this one belongs to the caller.
    g_object_unref(value);
  }

  std::shared_ptr<WebPagesShared> shared_;
  std::shared_ptr<PageState> state_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool visible_ = false;
  // False until Place first gets an area; until then area_ holds nothing to compare with.
  bool placed_ = false;
  DisplayArea area_;
};

}  // namespace

std::unique_ptr<DesktopWebPage> MakeWebKitPage(std::shared_ptr<WebPagesShared> shared) {
  return std::make_unique<WebKitPage>(std::move(shared));
}

}  // namespace rorizar
