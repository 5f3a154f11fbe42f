// Promotion pictures: looked up in the cache by their exact address, else downloaded once per
// request (loads in flight are not shared), decoded no larger than the screen can show, and
// appended to the cache within its memory budget.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "backend/logged_text.hpp"
#include "backend/request_builders.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

void WebHandler::LoadImageWrapper(PictureCallback afterFinish, std::string imgUrl) {
  Spawn(LoadImageAsync(std::move(imgUrl), std::move(afterFinish)));
}

Task<void> WebHandler::LoadImageAsync(std::string url, PictureCallback DoIfSuccess) {
  if (!DoIfSuccess) {
    platform().log.Error("A picture was asked for without a callback: " + url);
    co_return;
  }
  if (const CachedImage* cached = cachedImages.Find(url)) {
    DoIfSuccess(cached->texture);
    co_return;
  }
  const Weak<WebHandler> self(this, life_.Flag());
  // Decoded no larger than the largest place a promotion is drawn in, at the screen's pixels per
  // layout unit: anything beyond it would only take memory, sixty times over for sixty rows.
  const AppServices& screen = platform().app;
  const double pixelsPerUnit = screen.ScreenWidth() > 0 ? screen.ScreenWidth() / kLayoutWidth : 1.0;
  const int maxSide = pictureSide > 0 ? static_cast<int>(std::lround(pictureSide * pixelsPerUnit))
                                      : 2 * std::max(screen.ScreenWidth(), screen.ScreenHeight());
  // No single picture may take more to decode than the whole cache may hold.
  const std::size_t maxBytes = std::max<std::size_t>(PictureMemoryLimit(), 1);
  RequestCall call = [url, maxSide, maxBytes] { return BuildPictureGet(url, maxSide, maxBytes); };
  Task<HttpResponse> sending = IRequestSend(std::move(call), Loading::Show);
  HttpResponse response;
  try {
    response = co_await sending;
  } catch (const RequestRefused& refused) {
    // A failed picture is worth a line that names it, whatever ended its request.
    throw std::runtime_error("No picture for " + url + ": " + refused.what());
  }
  // A picture that cannot be taken, a refusal, a rejected session or a wrong-code reply ends the
  // send without a picture; the spawned load fails and the failure is written to the log. The
  // picture is not cached, so the next row that needs it asks again.
  if (!response.Succeeded() || !response.picture) {
    // The address came from a reply and may be of any length: the log holds its head only.
    throw std::runtime_error("No picture for " + LoggedBody(url) + ": HTTP " +
                             std::to_string(response.status) + " " + response.error);
  }
  WebHandler* handler = self.Get();
  if (handler == nullptr) co_return;
  handler->cachedImages.SetLimitBytes(handler->PictureMemoryLimit());
  const CachedImage& entry = handler->cachedImages.Append(url, response.picture);
  DoIfSuccess(entry.texture);
}

std::size_t WebHandler::PictureMemoryLimit() const {
  return static_cast<std::size_t>(std::max(pictureMemoryMB, 0)) << 20;
}

}  // namespace rorizar
