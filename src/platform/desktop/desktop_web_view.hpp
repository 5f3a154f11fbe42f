#pragma once

#include "platform/log.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Until an embedded browser is wired in, a desktop web view reports the page as failed to load,
// so the caller's error path runs instead of waiting for a page that never comes.
class DesktopWebView final : public WebView {
 public:
  explicit DesktopWebView(Log& log) : log_(log) {}
  std::unique_ptr<WebViewWindow> Create() override;

 private:
  Log& log_;
};

}  // namespace rorizar
