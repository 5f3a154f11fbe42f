#include "backend/web_handler_binding.hpp"

#include <string>
#include <typeindex>

#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

void WebHandlerBinding::Awake() {
  // One layout entry configures the client; a second would silently swap its service address and
  // views under requests already made, so it removes itself and the first one's settings stay.
  Weak<Component>& slot = scene().InstanceSlot(std::type_index(typeid(WebHandlerBinding)));
  if (Component* first = slot.Get(); first != nullptr && first != this) {
    platform().log.Error("Too much objects " + std::string(TypeName()));
    Destroy(*this);
    return;
  }
  slot = GetWeak();
  scene().AppObject<WebHandler>().Configure(*this, loadingScreen, noInternet);
}

}  // namespace rorizar
