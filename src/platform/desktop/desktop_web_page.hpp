#pragma once

#include <cairo.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Where the client's screen is on the display, in display pixels.
struct DisplayArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Display pixels per layout unit: a page is zoomed by it, so that its text and controls are
  // the size of the client's own in a window drawn at twice the pixels.
  double unitScale = 1;
  bool operator==(const DisplayArea&) const = default;
};

// What a page's toolkit signals and the frame share. A page's signals reach it only through a
// `std::weak_ptr`, so an answer that arrives after the page is gone finds nothing.
struct PageState {
  WebViewCallbacks callbacks;
  bool failedLoad = false;  // the load under way failed: its end is not a finished page
  std::string text;
  bool textRequested = false;
};

class DesktopWebPage;

// What every page of the client and the web view share: the client window they lie over, the
// page events waiting for the completions step, and the pages themselves.
struct WebPagesShared {
  Log* log = nullptr;
  std::function<std::optional<DisplayArea>()> screenArea;
  unsigned long nativeWindow = 0;
  std::deque<std::pair<std::weak_ptr<PageState>, std::function<void(const WebViewCallbacks&)>>>
      pending;
  std::vector<DesktopWebPage*> pages;  // newest last

  void Queue(const std::shared_ptr<PageState>& state,
             std::function<void(const WebViewCallbacks&)> call) {
    pending.emplace_back(state, std::move(call));
  }
};

// One page as the desktop web view drives it; the toolkit module makes them.
class DesktopWebPage : public EmbeddedWebView {
 public:
  virtual bool Visible() const = 0;
  virtual std::string Address() const = 0;
  // The page's text as last read, and a fresh read asked for, which a later frame brings.
  virtual std::string Text() = 0;
  // Follows the client window: the page covers its screen within the margins.
  virtual void Place() = 0;
  // Draws the page, when shown, where it lies over the client's screen: `cr` draws on a
  // picture of that screen in its own pixels. For screenshots, which would otherwise hold only
  // what the client drew under the page.
  virtual void PaintOnto(cairo_t* cr) = 0;
};

}  // namespace rorizar
