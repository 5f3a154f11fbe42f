#include "tests/fakes/fake_web_view.hpp"

#include <utility>

namespace rorizar::fakes {

class FakeWebView::Window final : public EmbeddedWebView {
 public:
  Window(FakeWebView& owner, std::shared_ptr<WebViewRecord> record)
      : owner_(owner), record_(std::move(record)) {}
  // DeliverCompletions reads this flag to skip callbacks still queued for the window, even later
  // in the batch it is running.
  ~Window() override { record_->destroyed = true; }

  void Init(WebViewCallbacks callbacks) override {
    record_->calls.emplace_back("Init");
    ++record_->initCount;
    record_->callbacks = std::move(callbacks);
  }
  void ClearCookies() override {
    record_->calls.emplace_back("ClearCookies");
    ++record_->cookieClears;
  }
  void SetMargins(int left, int top, int right, int bottom) override {
    record_->calls.emplace_back("SetMargins");
    record_->margins.push_back(WebViewRecord::Margins{left, top, right, bottom});
  }
  void SetVisibility(bool visible) override {
    record_->calls.emplace_back("SetVisibility");
    record_->visibility.push_back(visible);
  }
  void Load(const std::string& url) override {
    record_->calls.emplace_back("Load");
    record_->loads.push_back(url);
    // Passing record_ ties both events to this window; a null record would mean the last one
    // created. Started is queued first, so it is delivered first.
    if (owner_.loadsComplete_) {
      owner_.RaiseStarted(url, record_);
      owner_.RaiseLoaded(url, record_);
    }
  }
  void EvaluateJS(const std::string& script) override {
    record_->calls.emplace_back("EvaluateJS");
    record_->scripts.push_back(script);
  }

 private:
  // The fake outlives every window it creates: both belong to one test's platform.
  FakeWebView& owner_;
  std::shared_ptr<WebViewRecord> record_;
};

std::unique_ptr<EmbeddedWebView> FakeWebView::Create() {
  if (!available_) return nullptr;
  auto record = std::make_shared<WebViewRecord>();
  windows_.push_back(record);
  return std::make_unique<Window>(*this, std::move(record));
}

void FakeWebView::Queue(std::shared_ptr<WebViewRecord> window,
                        std::function<void(const WebViewCallbacks&)> call) {
  // Null means the last window at the time of raising, not of delivery. With no window created
  // yet, the event is dropped.
  if (!window) window = LastWindow();
  if (!window) return;
  pending_.emplace_back(window, std::move(call));
}

void FakeWebView::RaiseMessage(const std::string& message, std::shared_ptr<WebViewRecord> window) {
  Queue(std::move(window), [message](const WebViewCallbacks& c) {
    if (c.onMessage) c.onMessage(message);
  });
}

void FakeWebView::RaiseRefusedMessage(std::size_t bytes, std::shared_ptr<WebViewRecord> window) {
  Queue(std::move(window), [bytes](const WebViewCallbacks& c) {
    if (c.onRefusedMessage) c.onRefusedMessage(bytes);
  });
}

void FakeWebView::RaiseError(const std::string& error, std::shared_ptr<WebViewRecord> window) {
  Queue(std::move(window), [error](const WebViewCallbacks& c) {
    if (c.onError) c.onError(error);
  });
}

void FakeWebView::RaiseStarted(const std::string& url, std::shared_ptr<WebViewRecord> window) {
  Queue(std::move(window), [url](const WebViewCallbacks& c) {
    if (c.onStarted) c.onStarted(url);
  });
}

void FakeWebView::RaiseLoaded(const std::string& url, std::shared_ptr<WebViewRecord> window) {
  Queue(std::move(window), [url](const WebViewCallbacks& c) {
    if (c.onLoaded) c.onLoaded(url);
  });
}

void FakeWebView::DeliverCompletions() {
  // With the queue taken first, an event raised by a callback waits for the next step and cannot
  // disturb this loop. The clear() gives the moved-from deque a known empty state.
  auto batch = std::move(pending_);
  pending_.clear();
  for (auto& [weak, call] : batch) {
    std::shared_ptr<WebViewRecord> window = weak.lock();
    if (!window || window->destroyed) continue;
    // A copy: a callback may call Init again and replace the callbacks it is running from.
    const WebViewCallbacks callbacks = window->callbacks;
    call(callbacks);
  }
}

}  // namespace rorizar::fakes
