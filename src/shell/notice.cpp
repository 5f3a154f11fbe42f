/*
 * Resolves the text first, so the pop-up and the log get the same words; a scene already unloading
 * yields no pop-up and ends in the log.
 */
#include "shell/notice.hpp"

#include <string>

#include "platform/platform.hpp"
#include "shell/pop_up.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void ShowNotice(const Component& owner, TextId id) {
  Platform& services = owner.platform();
  const std::string text = Text(id, services.localisation);
  if (PopUp* popUp = ScreenContext(owner).FindPopUp()) {
    popUp->ShowMessage(text);
  } else {
    services.log.Warning("No message pop-up to show: " + text);
  }
}

}  // namespace rorizar
