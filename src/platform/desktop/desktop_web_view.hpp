#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/log.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Where the client's screen is on the display, in display pixels.
struct DisplayArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DisplayArea&) const = default;
};

// Web views on WebKitGTK: each one a borderless GTK window laid over the client's screen within
// the margins it was given, moved with the client window every frame. Page events are queued when
// GTK dispatches them (the frame loop pumps GTK just before the frame) and handed to the
// callbacks in the completions step. Without GTK (no display, a headless run) Create gives
// nothing.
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

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace rorizar
