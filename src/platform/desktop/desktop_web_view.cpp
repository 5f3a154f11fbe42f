#include "platform/desktop/desktop_web_view.hpp"

namespace rorizar {

namespace {

class UnavailableWindow final : public WebViewWindow {
 public:
  explicit UnavailableWindow(Log& log) : log_(log) {}
  void Init(WebViewCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  void ClearCookies() override {}
  void SetMargins(int, int, int, int) override {}
  void SetVisibility(bool) override {}
  void Load(const std::string&) override {
    log_.Warning("No embedded web view in this build");
    if (callbacks_.onError) callbacks_.onError("no embedded web view in this build");
  }
  void EvaluateJS(const std::string&) override {}

 private:
  Log& log_;
  WebViewCallbacks callbacks_;
};

}  // namespace

std::unique_ptr<WebViewWindow> DesktopWebView::Create() {
  return std::make_unique<UnavailableWindow>(log_);
}

}  // namespace rorizar
