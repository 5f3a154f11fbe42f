#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/records.hpp"
#include "backend/session_host.hpp"
#include "platform/date_time.hpp"
#include "platform/push.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/view.hpp"
#include "shell/app_state.hpp"
#include "shell/code_lockout.hpp"
#include "shell/screens.hpp"

namespace rorizar {

// The one controller that lives for the whole run: it picks the first screen, owns the screen
// registry, reads the stored session into the app's state, switches screens by index, handles the
// back key, runs the SMS-resend and code-lockout countdowns, starts the location service and
// registers for push messages.
class AppManager : public Component, public SessionHost {
  RORIZAR_COMPONENT(AppManager)
 public:
  // Off unless the layout turns it on: debugging wipes the store at every start, which a layout
  // that simply leaves the field out must never do.
  bool debugging = false;
  std::int32_t codeLength = 4;
  // The registry: a screen's position here is its screen index. Left empty by the layout, it is
  // taken from the scene's screens in their order.
  std::vector<Weak<View>> screens;
  std::int32_t activeScreenIndex = Screen::PhoneEntry;
  std::int32_t prevScreenIndex = Screen::PhoneEntry;
  std::string phoneNumber = RecordDefaults::Phone();
  Weak<View> bottomBar;
  Weak<Label> codeTimer;
  Weak<Label> phoneTimer;
  Weak<Label> phoneTimer2;
  float timeBeforeNextCodeSend = 0;
  float timeBeforePhoneSend = 0;
  float timeDelay = 60;
  bool codeSendAllwed = true;
  std::int32_t codeAttempts = 0;

  void SwitchScreen(std::int32_t nextScreenIndex);
  void BackButton();
  // The records the screens share, which belong to the app.
  AppState& State() const;

  // What the backend client reads and does on the session it serves.
  UserInfo& Session() override;
  bool NoInternetFlag() const override;
  void SetNoInternetFlag(bool set) override;
  void SignOutExpired(const std::string& message) override;
  void OpenPhoneEntry() override { SwitchScreen(Screen::PhoneEntry); }
  void ShowMessage(const std::string& message) override;
  void PaymentScreen(const Rorizar& vodomat);
  void LoadUser();
  // Every change of the code field: a complete code is sent, and the fifth counted wrong code
  // starts the lockout.
  void CheckCode(TextInput& field);

  // A new session is in use only once its agreement is accepted: until the home screen is
  // reached, the bottom bar stays hidden. Kept in the store, so that a restart asks again.
  void AwaitAgreement();

  void OnTokenReceived(const std::string& token);
  // Messages are left to the platform to show; the client itself changes nothing when one
  // arrives.
  virtual void OnMessageReceived(const PushMessage& e);

  BOOST_DESCRIBE_CLASS(AppManager, (),
                       (debugging, codeLength, screens, activeScreenIndex, prevScreenIndex,
                        phoneNumber, bottomBar, codeTimer, phoneTimer, phoneTimer2,
                        timeBeforeNextCodeSend, timeBeforePhoneSend, timeDelay, codeSendAllwed,
                        codeAttempts, SwitchScreen, BackButton, LoadUser, CheckCode),
                       (), ())

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CheckIfFirstLogin();
  void CheckPushDependencies();
  void ReadSavedTime();
  void SetBottomBarVisible(bool visible);
  bool SignedIn() const;
  bool BottomBarWanted(std::int32_t screenIndex) const;
  View* ScreenAt(std::int32_t index) const;
  void UpdateCountdowns(float deltaTime);
  // The device back key: the one place that decides what it closes or where it leads.
  void BackKey();
  // The lockout's three fields as one value, and back.
  CodeLockout Lockout() const;
  void Keep(const CodeLockout& lockout);

  void AgreementAccepted();

  bool agreementPending_ = false;
};

}  // namespace rorizar
