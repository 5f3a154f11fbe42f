/*
 * Takes the customer's phone number, checks it and starts the request for a sign-in code. The wait
 * between requests is kept in the manager's timeBeforePhoneSend, which both sending methods test
 * before a request and set after it, while Update keeps the button disabled until it runs out.
 * Register is given no phone, so GetSMS puts the accepted number into the shared state before
 * calling it.
 */
#include "signin/login_screen.hpp"

#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"
#include "signin/modify_phone_text.hpp"
#include "signin/phone_number.hpp"

namespace rorizar {

void LoginScreen::OnEnable() {
  if (AppManager* manager = ScreenContext(*this).FindManager()) {
    if (View* bar = manager->bottomBar.Get()) bar->SetActive(false);
  }
}

void LoginScreen::Start() {
  if (anim.Get() == nullptr) {
    // An animator that is already bound is kept; only an empty reference is filled from the
    // screen's own view.
    if (auto* own = view().GetComponent<Animator>()) anim = own->WeakAs(own);
  }
  if (Label* label = timer.Get()) label->view().SetActive(false);
  if (Label* note = phoneNote.Get()) note->view().SetActive(false);
}

void LoginScreen::Update() {
  if (Label* note = phoneNote.Get(); note != nullptr && note->view().activeSelf()) {
    const TextInput* field = inputField.Get();
    // Any difference from the refused text hides the note. Typing the same text again does not
    // bring it back, because only GetSMS shows it.
    if (field == nullptr || field->text() != refusedText_) note->view().SetActive(false);
  }
  AppManager* manager = ScreenContext(*this).FindManager();
  Button* getSms = button.Get();
  if (manager == nullptr || getSms == nullptr) return;
  getSms->interactable = manager->timeBeforePhoneSend <= 0;
}

void LoginScreen::GetSMS() {
  const ScreenContext ctx(*this);
  AppManager* manager = ctx.FindManager();
  WebHandler* web = ctx.FindWeb();
  if (manager == nullptr || web == nullptr) {
    platform().log.Error("GetSMS: the manager or the backend client is missing");
    return;
  }
  // Update disables the button only when it next runs, and only if a button is bound, so the wait
  // is tested here as well.
  if (manager->timeBeforePhoneSend > 0) {
    if (Animator* a = anim.Get()) a->SetTrigger("Incorrect");
    return;
  }
  TextInput* field = inputField.Get();
  const std::string typed = field != nullptr ? field->text() : std::string();
  const PhoneCheck check = CheckPhone(typed);
  if (check.problem != PhoneProblem::None) {
    // Nothing goes out: the service would text a number nobody has, or open a second account
    // for a number written another way.
    refusedText_ = typed;
    if (Label* note = phoneNote.Get()) {
      note->text =
          check.problem == PhoneProblem::Incomplete ? incompleteNumberText : notServedNumberText;
      note->view().SetActive(true);
    }
    if (Animator* a = anim.Get()) a->SetTrigger("Incorrect");
    platform().log.Info("GetSMS: the phone number is not a complete one; nothing is sent");
    return;
  }
  const std::string& phone = check.normalised;
  AppState& state = ctx.State();
  // A user record that already exists keeps its other fields; only the phone is replaced.
  if (!state.userInfo.user) state.userInfo.user = User{};
  state.userInfo.user->phone = phone;
  // Typed as 89001234567, the number is stored here as "+79001234567" and below, without its plus,
  // as "+ 7 (900) 123-45-67".
  platform().store.SetString(StoreKey::kPhoneNumber, phone);
  // The number as it is sent, not as typed: a leading 8 is shown as the 7 it stands for.
  platform().store.SetString(StoreKey::kPhoneToShow, "+ " + FormatPhoneText(phone.substr(1)));
  // Not awaited: the wait starts and the code screen opens at once, whatever the reply turns out
  // to be.
  Spawn(web->Register());
  manager->timeBeforePhoneSend = timeDelay;
  if (field != nullptr) field->SetText("");
  manager->SwitchScreen(Screen::Code);
}

// Repeats the request without reading the field, which GetSMS has emptied. During the wait it
// returns quietly, with no "Incorrect" trigger.
void LoginScreen::SMSAgain() {
  const ScreenContext ctx(*this);
  AppManager* manager = ctx.FindManager();
  WebHandler* web = ctx.FindWeb();
  if (manager == nullptr || web == nullptr) {
    platform().log.Error("SMSAgain: the manager or the backend client is missing");
    return;
  }
  if (manager->timeBeforePhoneSend > 0) return;
  Spawn(web->Register());
  manager->timeBeforePhoneSend = timeDelay;
}

}  // namespace rorizar
