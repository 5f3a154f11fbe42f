#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rorizar {

struct WebViewCallbacks {
  std::function<void(const std::string& message)> onMessage;  // sent by a page script
  std::function<void(const std::string& error)> onError;
  std::function<void(const std::string& url)> onStarted;
  std::function<void(const std::string& url)> onLoaded;
};

class WebViewWindow {
 public:
  virtual ~WebViewWindow() = default;
  virtual void Init(WebViewCallbacks callbacks) = 0;
  virtual void ClearCookies() = 0;
  virtual void SetMargins(int left, int top, int right, int bottom) = 0;
  virtual void SetVisibility(bool visible) = 0;
  virtual void Load(const std::string& url) = 0;
  virtual void EvaluateJS(const std::string& script) = 0;
};

// Creates embedded web views; their callbacks are delivered in the completions step.
class WebView {
 public:
  virtual ~WebView() = default;
  virtual std::unique_ptr<WebViewWindow> Create() = 0;
  virtual void DeliverCompletions() {}
};

}  // namespace rorizar
