/*
 * Gives the client one entry to its web pages through a record shared with the toolkit module,
 * which makes the pages. Events wait in that record's queue until DeliverCompletions repositions
 * the pages and then runs them. Script, address and text requests go to the newest visible page.
 */
#include "platform/desktop/desktop_web_view.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/desktop/gtk_host.hpp"
#include "platform/desktop/gtk_module.hpp"

namespace rorizar {

// The variable is set only when absent, so a value already in the environment wins.
DesktopWebView::DesktopWebView(Log& log) : shared_(std::make_shared<WebPagesShared>()) {
  shared_->log = &log;
  // A card form needs no accelerated drawing, and a display without a GPU (a virtual X server)
  // draws nothing in that mode.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

DesktopWebView::~DesktopWebView() = default;

void DesktopWebView::FollowWindow(std::function<std::optional<DisplayArea>()> screenArea,
                                  unsigned long nativeWindow) {
  shared_->screenArea = std::move(screenArea);
  shared_->nativeWindow = nativeWindow;
}

void DesktopWebView::PaintPagesOnto(cairo_t* cr) const {
  // Oldest first, so a newer page is painted over an older one.
  for (DesktopWebPage* page : shared_->pages) {
    if (page->Visible()) page->PaintOnto(cr);
  }
}

std::unique_ptr<EmbeddedWebView> DesktopWebView::Create() {
  GtkModule* gtk = GtkHost::Get();
  if (gtk == nullptr) {
    shared_->log->Warning("No web view: GTK is not available (no display)");
    return nullptr;
  }
  return gtk->CreatePage(shared_);
}

void DesktopWebView::DeliverCompletions() {
  for (DesktopWebPage* page : shared_->pages) page->Place();
  if (shared_->pending.empty()) return;
  // Emptied before any callback runs: an event queued by a callback waits for the next call and
  // cannot disturb this loop.
  auto batch = std::move(shared_->pending);
  shared_->pending.clear();
  for (auto& [weak, call] : batch) {
    // The lock keeps the state alive through the call, even if the callback destroys its page.
    const std::shared_ptr<PageState> state = weak.lock();
    if (!state) continue;
    // A copy: a callback may give the page new callbacks while it runs.
    const WebViewCallbacks callbacks = state->callbacks;
    call(callbacks);
  }
}

namespace {

// Searches from the back: of A, B, C with C hidden, B is returned.
DesktopWebPage* ShownPage(const std::vector<DesktopWebPage*>& pages) {
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    if ((*it)->Visible()) return *it;
  }
  return nullptr;
}

}  // namespace

bool DesktopWebView::PageShown() const {
  return ShownPage(shared_->pages) != nullptr;
}

// True means only that a visible page was handed the script.
bool DesktopWebView::RunInPage(const std::string& script) {
  DesktopWebPage* page = ShownPage(shared_->pages);
  if (page == nullptr) return false;
  page->EvaluateJS(script);
  return true;
}

std::string DesktopWebView::PageAddress() const {
  DesktopWebPage* page = ShownPage(shared_->pages);
  return page != nullptr ? page->Address() : "";
}

std::string DesktopWebView::PageText() {
  DesktopWebPage* page = ShownPage(shared_->pages);
  return page != nullptr ? page->Text() : "";
}

}  // namespace rorizar
