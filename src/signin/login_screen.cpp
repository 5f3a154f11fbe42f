#include "signin/login_screen.hpp"

#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void LoginScreen::OnEnable() {
  if (AppManager* manager = ScreenContext(*this).FindManager()) {
    if (View* bar = manager->bottomBar.Get()) bar->SetActive(false);
  }
}

void LoginScreen::Start() {
  if (anim.Get() == nullptr) {
    if (auto* own = view().GetComponent<Animator>()) anim = own->WeakAs(own);
  }
  if (Label* label = timer.Get()) label->view().SetActive(false);
}

void LoginScreen::Update() {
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
  if (manager->timeBeforePhoneSend > 0) {
    if (Animator* a = anim.Get()) a->SetTrigger("Incorrect");
    return;
  }
  TextInput* field = inputField.Get();
  // The phone goes out as typed: the formatting marks are only for reading.
  const std::string phone = field != nullptr ? field->text() : std::string();
  if (!manager->userInfo.user) manager->userInfo.user = User{};
  manager->userInfo.user->phone = phone;
  platform().store.SetString(StoreKey::kPhoneNumber, phone);
  Spawn(web->Register());
  manager->timeBeforePhoneSend = timeDelay;
  if (field != nullptr) field->SetText("");
  manager->SwitchScreen(Screen::Code);
}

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
