/*
 * Shows web pages in GTK windows of their own over the client window and turns WebKit's signals
 * into callbacks run at one known point. The static signal handlers never call the client
 * themselves: they queue a closure beside a weak pointer to the page's state, and
 * DeliverCompletions runs the queue later. The pages and the DesktopWebView share one Shared
 * object with that queue, the list of live pages and the source of the client's screen area. None
 * of this is locked, so GTK dispatch and these calls belong on one thread.
 */
#include "platform/desktop/desktop_web_view.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "platform/desktop/gtk_host.hpp"

namespace rorizar {

namespace {

// The name pages post to: window.webkit.messageHandlers.client.postMessage(text).
constexpr const char* kMessageChannel = "client";
// The test for a body matters early in a load, when reading innerText of a null body would throw
// and the read would fail.
constexpr const char* kPageTextScript = "document.body ? document.body.innerText : ''";

}  // namespace

class WebKitPage;

// What a page's GTK signals and the frame share. A page's signals reach it only through a
// `std::weak_ptr`, so an answer that arrives after the page is gone finds nothing.
struct PageState {
  // Looked up at delivery, not when an event is queued, so events that came before Init still
  // reach the callbacks it sets if it runs before the next DeliverCompletions.
  WebViewCallbacks callbacks;
  bool failedLoad = false;  // the load under way failed: its end is not a finished page
  std::string text;
  // True while a read is under way, which keeps Text from starting a second one on top of it.
  bool textRequested = false;
};

// Held by shared pointer from both sides, so a page that outlives its DesktopWebView can still
// queue events and take itself off the list.
struct DesktopWebView::Shared {
  Log* log = nullptr;
  std::function<std::optional<DisplayArea>()> screenArea;
  unsigned long nativeWindow = 0;
  std::deque<std::pair<std::weak_ptr<PageState>, std::function<void(const WebViewCallbacks&)>>>
      pending;
  // Not owned: a page adds itself at the end of its constructor and removes itself first thing in
  // its destructor.
  std::vector<WebKitPage*> pages;  // newest last

  void Queue(const std::shared_ptr<PageState>& state,
             std::function<void(const WebViewCallbacks&)> call) {
    pending.emplace_back(state, std::move(call));
  }
};

class WebKitPage final : public EmbeddedWebView {
 public:
  explicit WebKitPage(std::shared_ptr<DesktopWebView::Shared> shared)
      : shared_(std::move(shared)), state_(std::make_shared<PageState>()) {
    // Each page has a session of its own: nothing a page stores outlives it.
    context_ = webkit_web_context_new_ephemeral();
    content_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    // A new widget's reference is floating, and the container would take it over. Sinking it gives
    // this class a reference of its own, which the destructor releases.
    g_object_ref_sink(view_);
    webkit_user_content_manager_register_script_message_handler(content_, kMessageChannel);
    // The part after "::" has to be the same name as kMessageChannel, or the handler would not
    // hear what pages post there.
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
    // Off the list first, so that neither DeliverCompletions nor ShownPage can come upon a page
    // that is half destroyed.
    std::erase(shared_->pages, this);
    // Nothing may call into this page once it is gone: its signals go first, then its windows.
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_try_close(view_);
    // Destroying the window also destroys the view inside it. The references taken in the
    // constructor keep both objects valid until the unrefs below.
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(view_);
    g_object_unref(content_);
    g_object_unref(context_);
  }

  void Init(WebViewCallbacks callbacks) override { state_->callbacks = std::move(callbacks); }

  void ClearCookies() override {
    // A time span of 0 takes in cookies of every age. The work is asynchronous and no callback is
    // given, so returning does not mean that the cookies are gone.
    webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(context_),
                                      WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
  }

  // On a hidden page the margins are only stored; the next SetVisibility(true) applies them.
  void SetMargins(int left, int top, int right, int bottom) override {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    Place();
  }

  void SetVisibility(bool visible) override {
    // Set before Place, which does nothing for a page that is not visible.
    visible_ = visible;
    if (visible) {
      Place();
      gtk_widget_show_all(window_);
      // Must follow the show: the window has no GdkWindow to work on until it is realized.
      KeepAboveClient();
      Place();
    } else {
      gtk_widget_hide(window_);
    }
  }

  void Load(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }

  // Starts the script and returns at once. Its result and any exception it throws are dropped, as
  // no callback is given.
  void EvaluateJS(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  bool Visible() const { return visible_; }
  WebKitWebView* View() const { return view_; }

  std::string Address() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : "";
  }

  // Returns what the last finished read brought and starts a new read unless one is under way. The
  // first call therefore gives an empty string, and a caller has to ask again in a later frame.
  std::string Text() {
    if (!state_->textRequested) {
      state_->textRequested = true;
      // OnTextRead takes ownership of this heap copy. Being weak, it lets the page go away while
      // the read is still running.
      auto* weak = new std::weak_ptr<PageState>(state_);
      webkit_web_view_evaluate_javascript(view_, kPageTextScript, -1, nullptr, nullptr, nullptr,
                                          &OnTextRead, weak);
    }
    return state_->text;
  }

  // Follows the client window: the page covers its screen within the margins.
  void Place() {
    if (!visible_ || !shared_->screenArea) return;
    const std::optional<DisplayArea> screen = shared_->screenArea();
    if (!screen) return;
    // With the screen at 100,50 sized 800x600 and margins of 10 left, 20 top, 10 right and 40
    // bottom, the page lands at 110,70 sized 780x540. Margins wider than the screen still leave 1
    // pixel, since GTK accepts no smaller window.
    DisplayArea area{screen->x + left_, screen->y + top_,
                     std::max(1, screen->width - left_ - right_),
                     std::max(1, screen->height - top_ - bottom_)};
    // Place runs for the visible pages in every DeliverCompletions, so an unchanged area must not
    // send new requests to the window system.
    if (placed_ && area == area_) return;
    area_ = area;
    placed_ = true;
    gtk_widget_set_size_request(window_, area.width, area.height);
    gtk_window_resize(GTK_WINDOW(window_), area.width, area.height);
    gtk_window_move(GTK_WINDOW(window_), area.x, area.y);
  }

 private:
  // Marks the page's window as transient for the client's, which asks the window manager to keep
  // it on top. The client's id is an X11 window id, so on another kind of display, or with an id
  // of 0, nothing is done.
  void KeepAboveClient() {
    GdkWindow* own = gtk_widget_get_window(window_);
    GdkDisplay* display = gdk_display_get_default();
    if (own == nullptr || shared_->nativeWindow == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* client = gdk_x11_window_foreign_new_for_display(display, shared_->nativeWindow);
    if (client == nullptr) return;
    gdk_window_set_transient_for(own, client);
    g_object_unref(client);
  }

  // The message is turned into text by JavaScript's own rules, so a page that posts a plain object
  // delivers "[object Object]"; pages should post strings.
  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gchar* text = jsc_value_to_string(value);
    std::string message = text != nullptr ? text : "";
    g_free(text);
    page->shared_->Queue(page->state_, [message](const WebViewCallbacks& c) {
      if (c.onMessage) c.onMessage(message);
    });
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    // Copied now, because the view's address may have changed by the time the closure runs.
    std::string url = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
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
    // WebKit reports the failure before the finish of the same load, so the flag is up when
    // OnLoadChanged sees that finish.
    page->state_->failedLoad = true;
    std::string why = error != nullptr && error->message != nullptr ? error->message : "";
    page->shared_->Queue(page->state_, [why](const WebViewCallbacks& c) {
      if (c.onError) c.onError(why);
    });
    // FALSE leaves the signal unhandled, so WebKit goes on to its default error page.
    return FALSE;
  }

  // Completes a read begun by Text. The finish call is made even when the page is gone, to collect
  // and free the result or the error.
  static void OnTextRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<PageState>> weak(static_cast<std::weak_ptr<PageState>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::shared_ptr<PageState> state = weak->lock();
    // Cleared on failure too, so the next Text call tries again; the text of the last good read
    // stays.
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
    g_object_unref(value);
  }

  std::shared_ptr<DesktopWebView::Shared> shared_;
  std::shared_ptr<PageState> state_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool visible_ = false;
  bool placed_ = false;
  DisplayArea area_;
};

DesktopWebView::DesktopWebView(Log& log) : shared_(std::make_shared<Shared>()) {
  shared_->log = &log;
  // A card form needs no accelerated drawing, and a display without a GPU (a virtual X server)
  // draws nothing in that mode.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

DesktopWebView::~DesktopWebView() = default;

void DesktopWebView::FollowWindow(std::function<std::optional<DisplayArea>()> screenArea,
                                  unsigned long nativeWindow) {
  shared_->screenArea = std::move(screenArea);
  shared_->nativeWindow = nativeWindow;
}

std::unique_ptr<EmbeddedWebView> DesktopWebView::Create() {
  if (!GtkHost::Available()) {
    shared_->log->Warning("No web view: GTK is not available (no display)");
    return nullptr;
  }
  return std::make_unique<WebKitPage>(shared_);
}

void DesktopWebView::DeliverCompletions() {
  // Moves the pages before any callback runs, while the list cannot change under the loop.
  for (WebKitPage* page : shared_->pages) page->Place();
  if (shared_->pending.empty()) return;
  // The queue is emptied before the calls, so events that callbacks add wait for the next step and
  // cannot disturb this loop.
  auto batch = std::move(shared_->pending);
  shared_->pending.clear();
  for (auto& [weak, call] : batch) {
    const std::shared_ptr<PageState> state = weak.lock();
    // The page was destroyed after the event was queued, perhaps by an earlier callback in this
    // same batch.
    if (!state) continue;
    // A copy: a callback may give the page new callbacks while it runs.
    const WebViewCallbacks callbacks = state->callbacks;
    call(callbacks);
  }
}

namespace {

// Searches from the back, where the newest pages are: with an older page visible and a newer one
// hidden, the older one is returned.
WebKitPage* ShownPage(const std::vector<WebKitPage*>& pages) {
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    if ((*it)->Visible()) return *it;
  }
  return nullptr;
}

}  // namespace

bool DesktopWebView::PageShown() const {
  return ShownPage(shared_->pages) != nullptr;
}

// True means the script was handed to the page, not that it ran without error.
bool DesktopWebView::RunInPage(const std::string& script) {
  WebKitPage* page = ShownPage(shared_->pages);
  if (page == nullptr) return false;
  page->EvaluateJS(script);
  return true;
}

std::string DesktopWebView::PageAddress() const {
  WebKitPage* page = ShownPage(shared_->pages);
  return page != nullptr ? page->Address() : "";
}

std::string DesktopWebView::PageText() {
  WebKitPage* page = ShownPage(shared_->pages);
  return page != nullptr ? page->Text() : "";
}

}  // namespace rorizar
