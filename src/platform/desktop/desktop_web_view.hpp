#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/desktop_web_page.hpp"
#include "platform/log.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Web views on WebKitGTK: each one a borderless GTK window laid over the client's screen within
// the margins it was given, moved with the client window every frame. Page events are queued when
// GTK dispatches them (the frame loop pumps GTK just before the frame) and handed to the
// callbacks in the completions step. The toolkit is loaded by the first Create; without it (no
// display, a headless run) Create gives nothing.
class DesktopWebView final : public WebView {
 public:
  explicit DesktopWebView(Log& log);
  ~DesktopWebView() override;
  DesktopWebView(const DesktopWebView&) = delete;
  DesktopWebView& operator=(const DesktopWebView&) = delete;

  // The client window the pages lie over: where its screen is now (nothing while it has none)
  // and its window-system id, which the pages' windows stay above.
  void FollowWindow(std::function<std::optional<DisplayArea>()> screenArea,
                    unsigned long nativeWindow);

  std::unique_ptr<EmbeddedWebView> Create() override;
  void DeliverCompletions() override;

  // What scripts reach of the page shown now (the newest visible one).
  bool PageShown() const;
  // Runs `script` in the shown page; false when none is shown.
  bool RunInPage(const std::string& script);
  // The shown page's address; empty when none is shown.
  std::string PageAddress() const;
  // The shown page's text as last read, and a fresh read asked for, which a later frame brings.
  std::string PageText();
  // Draws every shown page onto a picture of the client's screen, oldest first.
  void PaintPagesOnto(cairo_t* cr) const;

 private:
  std::shared_ptr<WebPagesShared> shared_;
};

}  // namespace rorizar
