/*
 * Ties the screen's colours and the way onward to the toggle: both public methods read its state
 * afresh through Ticked, where a missing toggle counts as not ticked.
 */
#include "signin/agreement_screen.hpp"

#include "platform/platform.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

bool AgreementScreen::Ticked() const {
  const Toggle* toggle = agreeToggle.Get();
  return toggle != nullptr && toggle->isOn();
}

void AgreementScreen::ChangeTextColor() {
  const Color color = Ticked() ? enabledColor : disabledColor;
  if (Label* caption = agreeText.Get()) caption->color = color;
  if (Image* image = button.Get()) image->color = color;
}

void AgreementScreen::ContinueButton() {
  // ChangeTextColor only recolours the button's image, so a press can still arrive here unticked.
  if (!Ticked()) return;
  if (AppManager* manager = ScreenContext(*this).FindManager()) {
    manager->SwitchScreen(Screen::Home);
  } else {
    platform().log.Error("ContinueButton: no manager to switch screens");
  }
}

}  // namespace rorizar
