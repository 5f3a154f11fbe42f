/*
 * Each of the four handlers gives Press a fixed pair: a position in the two bar lists and the
 * index of the screen to open. Press repaints the bar first and then asks the scene's manager to
 * switch.
 */
#include "shell/bottom_bar.hpp"

#include <string>

#include "platform/platform.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void BottomBar::Home() {
  Press(0, Screen::Home);
}

void BottomBar::Address() {
  Press(1, Screen::Addresses);
}

void BottomBar::Specials() {
  Press(2, Screen::Specials);
}

void BottomBar::Settings() {
  Press(3, Screen::Profile);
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
  // The two lists are checked separately, so a bar with fewer captions than images still
  // highlights whatever exists at this position.
  if (position < enabledButtons.size()) {
    if (Image* image = enabledButtons[position].Get()) image->color = kActive;
  }
  if (position < TXT.size()) {
    if (Label* label = TXT[position].Get()) label->color = kActive;
  }
  if (AppManager* manager = ScreenContext(*this).FindManager()) {
    manager->SwitchScreen(screenIndex);
  } else {
    platform().log.Error("BottomBar: no AppManager to switch to screen " +
                         std::to_string(screenIndex));
  }
}

}  // namespace rorizar
