#include "signin/code_window_animation.hpp"

#include <string>

#include "platform/ui/scene.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void CodeWindowAnimation::Awake() {
  // An animator assigned beforehand is kept; the view's own one is a fallback.
  if (anim.Get() == nullptr) {
    if (auto* own = view().GetComponent<Animator>()) anim = own->WeakAs(own);
  }
}

void CodeWindowAnimation::OnEnable() {
  // The customer came here to type the code: the field has the keyboard at once, or the first
  // digits typed would go nowhere.
  if (TextInput* field = codeInput.Get()) scene().RequestFocus(field->view());
  const AppState* state = ScreenContext(*this).FindState();
  Label* label = tel.Get();
  if (state == nullptr || label == nullptr) return;
  const auto& user = state->userInfo.user;
  const std::string phone = user && user->phone ? *user->phone : std::string();
  // A number sent in its international form already carries its "+".
  label->text = phone.rfind('+', 0) == 0 ? phone : "+" + phone;
}

void CodeWindowAnimation::Update() {
  AppManager* manager = ScreenContext(*this).FindManager();
  if (manager == nullptr) return;
  if (TextInput* field = codeInput.Get()) {
    field->interactable = manager->codeSendAllwed;
    // Emptied every frame of a lockout, so nothing typed before it began survives it.
    if (!manager->codeSendAllwed) field->SetText("");
  }
  if (Button* again = smsAgain.Get()) again->interactable = manager->timeBeforePhoneSend <= 0;
}

void CodeWindowAnimation::SetCodeUp() {
  if (Animator* a = anim.Get()) a->SetBool("CodeUp", true);
}

void CodeWindowAnimation::SetCodeDown() {
  if (Animator* a = anim.Get()) a->SetBool("CodeUp", false);
}

}  // namespace rorizar
