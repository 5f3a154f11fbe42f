#include "shell/bottom_bar.hpp"

#include <string>

#include "platform/platform.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {

void BottomBar::Home() {
  Press(0, 2);
}

void BottomBar::Address() {
  Press(1, 3);
}

void BottomBar::Specials() {
  Press(2, 4);
}

void BottomBar::Settings() {
  Press(3, 6);
}

void BottomBar::AllDisable() {
  for (const auto& button : enabledButtons) {
    if (Image* image = button.Get()) image->color = kIdle;
  }
  for (const auto& caption : TXT) {
    if (Label* label = caption.Get()) label->color = kIdle;
  }
}

void BottomBar::Press(std::size_t position, std::int32_t screenIndex) {
  AllDisable();
  if (position < enabledButtons.size()) {
    if (Image* image = enabledButtons[position].Get()) image->color = kActive;
  }
  if (position < TXT.size()) {
    if (Label* label = TXT[position].Get()) label->color = kActive;
  }
  if (AppManager* manager = AppManager::Instance()) {
    manager->SwitchScreen(screenIndex);
  } else {
    platform().log.Error("BottomBar: no AppManager to switch to screen " +
                         std::to_string(screenIndex));
  }
}

}  // namespace rorizar
