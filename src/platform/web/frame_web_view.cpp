/*
 * Bridges page events to the C++ callbacks of framed web pages. The page's script calls the
 * exported function, which passes the event to the service that last created a page. The service
 * only queues it; the callbacks run later, inside DeliverCompletions. Page objects and the service
 * share one state block holding the callbacks by id and the queue, and each holds a reference to
 * it, so a page may outlive its service.
 */
#include "platform/web/frame_web_view.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

extern "C" {
// js/library_frame.js
void rorizar_frame_create(int id);
void rorizar_frame_destroy(int id);
void rorizar_frame_place(int id, int left, int top, int right, int bottom);
void rorizar_frame_visible(int id, int visible);
void rorizar_frame_load(int id, const char* url);
void rorizar_frame_run(int id, const char* script);

// Takes ownership of `text`, which must come from malloc: it is copied and freed even when no
// service is there to receive the event. A null `text` reads as an empty string.
EMSCRIPTEN_KEEPALIVE void rorizar_frame_event(int id, int kind, char* text) {
  std::string value(text != nullptr ? text : "");
  std::free(text);
  if (rorizar::FrameWebView* view = rorizar::CurrentFrameWebView()) {
    view->Event(id, kind, std::move(value));
  }
}
}

namespace rorizar {

namespace {
FrameWebView* g_current = nullptr;
}  // namespace

FrameWebView* CurrentFrameWebView() {
  return g_current;
}

struct FrameWebView::Shared {
  struct Pending {
    int id = 0;
    int kind = 0;
    std::string text;
  };
  int nextId = 1;
  std::unordered_map<int, WebViewCallbacks> pages;
  std::vector<Pending> pending;
};

namespace {

class FramePage final : public EmbeddedWebView {
 public:
  FramePage(std::shared_ptr<FrameWebView::Shared> shared, int id)
      : shared_(std::move(shared)), id_(id) {
    rorizar_frame_create(id_);
  }
  ~FramePage() override {
    // Erasing the callbacks is what silences events still queued for this page. Ids only count up,
    // so a later page does not receive them by mistake.
    shared_->pages.erase(id_);
    rorizar_frame_destroy(id_);
  }
  void Init(WebViewCallbacks callbacks) override { shared_->pages[id_] = std::move(callbacks); }
  // The page's cookies are the browser's own for that origin; the client keeps none of its own.
  void ClearCookies() override {}
  void SetMargins(int left, int top, int right, int bottom) override {
    rorizar_frame_place(id_, left, top, right, bottom);
  }
  void SetVisibility(bool visible) override { rorizar_frame_visible(id_, visible ? 1 : 0); }
  void Load(const std::string& url) override { rorizar_frame_load(id_, url.c_str()); }
  void EvaluateJS(const std::string& script) override { rorizar_frame_run(id_, script.c_str()); }

 private:
  std::shared_ptr<FrameWebView::Shared> shared_;
  int id_;
};

}  // namespace

FrameWebView::~FrameWebView() {
  // Cleared only when this service is still the current one, so destroying an older service leaves
  // a newer one reachable.
  if (g_current == this) g_current = nullptr;
}

std::unique_ptr<EmbeddedWebView> FrameWebView::Create() {
  if (!shared_) shared_ = std::make_shared<Shared>();
  g_current = this;
  return std::make_unique<FramePage>(shared_, shared_->nextId++);
}

void FrameWebView::Event(int id, int kind, std::string text) {
  if (!shared_) return;
  // Notes are logged at once, without a check that the page still exists.
  if (kind == 4) {
    log_.Info("web page " + std::to_string(id) + ": " + text);
    return;
  }
  shared_->pending.push_back(Shared::Pending{id, kind, std::move(text)});
}

void FrameWebView::DeliverCompletions() {
  if (!shared_ || shared_->pending.empty()) return;
  // The queue is emptied before any callback runs, so an event that arrives during a callback
  // waits for the next call instead of changing the vector being walked.
  std::vector<Shared::Pending> ready = std::exchange(shared_->pending, {});
  const std::shared_ptr<Shared> keep = shared_;
  for (Shared::Pending& event : ready) {
    // A page closed by an earlier callback of this step hears nothing more.
    auto it = keep->pages.find(event.id);
    if (it == keep->pages.end()) continue;
    WebViewCallbacks& callbacks = it->second;
    // The callback is copied out because it may close its own page, which would erase the map
    // entry holding it while it runs.
    std::function<void(const std::string&)> call;
    switch (event.kind) {
      case 0:
        call = callbacks.onStarted;
        break;
      case 1:
        call = callbacks.onLoaded;
        break;
      case 2:
        call = callbacks.onMessage;
        break;
      default:
        call = callbacks.onError;
        break;
    }
    if (call) call(event.text);
  }
}

}  // namespace rorizar
