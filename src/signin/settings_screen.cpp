#include "signin/settings_screen.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

bool IsDialableNumber(std::string_view number) {
  bool digit = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')') {
      return false;
    }
  }
  return digit;
}

void SettingsScreen::CallUs() {
  std::string number;
  if (AppManager* manager = ScreenContext(*this).FindManager()) {
    const auto& user = manager->userInfo.user;
    if (user && user->tel_support && !user->tel_support->empty()) number = *user->tel_support;
  }
  if (number.empty()) number = scene().settings().GetOr("supportPhone", "");
  // The number comes from the service (or the layout): anything beyond the marks of a phone
  // number could make "tel://" + number an address of another kind, so it is not opened at all.
  if (!IsDialableNumber(number)) {
    // The text itself stays out of the log: it is outside input and may hold line breaks.
    platform().log.Warning("CallUs: the support number is not a phone number; nothing is opened");
    return;
  }
  platform().app.OpenURL("tel://" + number);
}

}  // namespace rorizar
