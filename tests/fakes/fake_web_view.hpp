#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_view.hpp"

namespace rorizar::fakes {

// What happened to one web view window. It outlives the window itself, so a test can still look
// at a window the client has destroyed.
struct WebViewRecord {
  struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
  };
  int initCount = 0;
  WebViewCallbacks callbacks;
  std::size_t cookieClears = 0;
  std::vector<Margins> margins;  // every SetMargins call, in order
  std::vector<bool> visibility;  // every SetVisibility call, in order
  std::vector<std::string> loads;
  std::vector<std::string> scripts;
  bool destroyed = false;
  // Calls in the order they came, e.g. "ClearCookies", "Init", "SetMargins", "Load".
  std::vector<std::string> calls;

  bool Visible() const { return !visibility.empty() && visibility.back(); }
};

// Embedded web views that record everything done to them. A test raises a page's callbacks;
// they run in the next completions step, and not at all for a window that is gone.
class FakeWebView final : public WebView {
 public:
  std::unique_ptr<EmbeddedWebView> Create() override;
  void DeliverCompletions() override;

  const std::vector<std::shared_ptr<WebViewRecord>>& Windows() const { return windows_; }
  std::shared_ptr<WebViewRecord> LastWindow() const {
    return windows_.empty() ? nullptr : windows_.back();
  }

  // Queue a callback of a window (the last one created unless given).
  void RaiseMessage(const std::string& message, std::shared_ptr<WebViewRecord> window = nullptr);
  // A message longer than the client takes, as a real view reports it: only its length.
  void RaiseRefusedMessage(std::size_t bytes, std::shared_ptr<WebViewRecord> window = nullptr);
  void RaiseError(const std::string& error, std::shared_ptr<WebViewRecord> window = nullptr);
  void RaiseStarted(const std::string& url, std::shared_ptr<WebViewRecord> window = nullptr);
  void RaiseLoaded(const std::string& url, std::shared_ptr<WebViewRecord> window = nullptr);

  // When on, every Load queues "started" and "loaded" for its address, as a page that loads at
  // once.
  void SetLoadsComplete(bool on) { loadsComplete_ = on; }
  std::size_t PendingCallbacks() const { return pending_.size(); }
  // When off, Create gives nothing, as on a device without a display.
  void SetAvailable(bool on) { available_ = on; }

 private:
  class Window;
  void Queue(std::shared_ptr<WebViewRecord> window,
             std::function<void(const WebViewCallbacks&)> call);

  std::vector<std::shared_ptr<WebViewRecord>> windows_;
  std::deque<std::pair<std::weak_ptr<WebViewRecord>, std::function<void(const WebViewCallbacks&)>>>
      pending_;
  bool loadsComplete_ = false;
  bool available_ = true;
};

}  // namespace rorizar::fakes
