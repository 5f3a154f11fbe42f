// Promotion pictures: looked up in the cache by their exact address, else downloaded once per
// request (loads in flight are not shared) and appended to the cache.

#include <stdexcept>
#include <utility>

#include "backend/request_builders.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"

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
  const Weak<WebHandler> self = WeakAs(this);
  RequestCall call = [url] { return BuildPictureGet(url); };
  Task<HttpResponse> sending = IRequestSend(std::move(call), Loading::Show);
  const HttpResponse response = co_await sending;
  // A rejected session or a wrong-code reply ends the send without a picture; the spawned load
  // fails and the failure is written to the log.
  if (!response.Succeeded() || !response.picture) {
    throw std::runtime_error("No picture for " + url + ": HTTP " + std::to_string(response.status) +
                             " " + response.error);
  }
  WebHandler* handler = self.Get();
  if (handler == nullptr) co_return;
  const CachedImage& entry = handler->cachedImages.Append(url, response.picture);
  DoIfSuccess(entry.texture);
}

}  // namespace rorizar
