#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/log.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Web pages in the browser: an <iframe> over the client below the band it keeps. A page of the
// client's own origin (the service's card form) is framed and its script channel is a message
// from that frame and that origin only; a page of another origin, which may refuse framing,
// opens in a new browsing context, and the customer comes back by the service's return address.
class FrameWebView final : public WebView {
 public:
  explicit FrameWebView(Log& log) : log_(log) {}
  ~FrameWebView() override;
  std::unique_ptr<EmbeddedWebView> Create() override;
  void DeliverCompletions() override;

  // The page's events for frame `id`: 0 started, 1 loaded, 2 message, 3 error, 4 a note for the
  // log only.
  void Event(int id, int kind, std::string text);

  struct Shared;

 private:
  Log& log_;
  std::shared_ptr<Shared> shared_;
};

// The one web view service the page's events reach.
FrameWebView* CurrentFrameWebView();

}  // namespace rorizar
