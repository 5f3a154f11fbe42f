#include "backend/web_handler_binding.hpp"

#include "backend/web_handler.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/scene_instance.hpp"

namespace rorizar {

void WebHandlerBinding::Awake() {
  // One layout entry configures the client; a second would silently swap its service address and
  // views under requests already made, so it removes itself and the first one's settings stay.
  if (!ClaimSceneInstance(*this)) return;
  scene().AppObject<WebHandler>().Configure(*this, loadingScreen, noInternet);
}

}  // namespace rorizar
