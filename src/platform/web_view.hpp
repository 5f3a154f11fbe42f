#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace rorizar {

// The longest message the client takes from a page. A page is outside input: a longer message is
// not delivered, and onRefusedMessage hears its length instead.
inline constexpr std::size_t kLongestPageMessage = std::size_t{64} << 10;

struct WebViewCallbacks {
  std::function<void(const std::string& message)> onMessage;  // sent by a page script
  std::function<void(const std::string& error)> onError;
  std::function<void(const std::string& url)> onStarted;
  std::function<void(const std::string& url)> onLoaded;
  std::function<void(std::size_t bytes)> onRefusedMessage;  // a message longer than the limit
};

// One embedded web view: a browser page shown over the client, below a band the client keeps for
// its own controls. Callbacks run in the frame's completions step, never inside these calls, and
// never after the view is destroyed.
class EmbeddedWebView {
 public:
  virtual ~EmbeddedWebView() = default;
  virtual void Init(WebViewCallbacks callbacks) = 0;
  virtual void ClearCookies() = 0;
  // Pixels of the client's screen left uncovered on each side.
  virtual void SetMargins(int left, int top, int right, int bottom) = 0;
  virtual void SetVisibility(bool visible) = 0;
  virtual void Load(const std::string& url) = 0;
  virtual void EvaluateJS(const std::string& script) = 0;
};

// Makes embedded web views. A page reaches the client through the message channel: a script in
// the page calls `window.webkit.messageHandlers.client.postMessage(text)`, which arrives as
// `onMessage(text)`.
class WebView {
 public:
  virtual ~WebView() = default;
  // Nothing when this device cannot show a web page (no display).
  virtual std::unique_ptr<EmbeddedWebView> Create() = 0;
  virtual void DeliverCompletions() {}
};

}  // namespace rorizar
