#include "shell/app_manager.hpp"

#include <algorithm>
#include <utility>

#include "backend/json.hpp"
#include "backend/request_outcome.hpp"
#include "backend/session_token.hpp"
#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "platform/customer_texts.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/payment_entry.hpp"
#include "shell/pop_up.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

namespace {

constexpr const char* kPushTopic = "/topics/active_users";

void ShowLabel(const Weak<Label>& label, bool visible) {
  if (Label* l = label.Get()) l->view().SetActive(visible);
}

void SetLabelText(const Weak<Label>& label, std::string text) {
  if (Label* l = label.Get()) l->text = std::move(text);
}

}  // namespace

void AppManager::Awake() {
  // An extra manager would run the whole start-up a second time (and wipe the store in
  // debugging mode): it goes before it starts anything.
  if (!ClaimSceneInstance(*this)) return;

  // The backend client signs out, shows refusals and keeps its no-network flag through the
  // manager for as long as the manager lives.
  ScreenContext(*this).Web().ServeSession(*this, GetWeak());

  Platform& p = platform();
  const Settings& settings = scene().settings();
  // Records made from here on (a fresh session, a reply read into a new record) carry the
  // layout's defaults.
  RecordDefaults::Set(settings.GetOr("defaultAccessToken", ""), settings.GetOr("defaultPhone", ""));
  State().userInfo = UserInfo{};

  if (screens.empty()) {
    for (View* screen : scene().Screens()) screens.push_back(screen->GetWeak());
  }

  p.app.SetFullScreen(false);
  p.app.SetTargetFrameRate(30);

  if (debugging) {
    p.store.DeleteAll();
    // Written through: a kill before the next flush would otherwise bring the old session back.
    if (!p.store.Flush()) p.log.Error("The wiped store could not be written");
    if (!State().userInfo.user) State().userInfo.user = User{};
    State().userInfo.user->phone = phoneNumber;
    SwitchScreen(Screen::Code);
  } else {
    CheckIfFirstLogin();
  }
  CheckPushDependencies();
  ReadSavedTime();
}

void AppManager::CheckIfFirstLogin() {
  KeyValueStore& store = platform().store;
  Log& log = platform().log;
  State().userInfo = UserInfo{};

  auto signedOut = [this] {
    SwitchScreen(Screen::PhoneEntry);
    SetBottomBarVisible(false);
  };

  const auto stored = store.GetString(StoreKey::kUserInfo);
  if (!stored) {
    signedOut();
    return;
  }
  try {
    FromJsonOverwrite(*stored, State().userInfo);
  } catch (const JsonError& e) {
    // A damaged session is no session: the customer signs in again rather than being stuck.
    log.Error(std::string("The stored session cannot be read: ") + e.what());
    State().userInfo = UserInfo{};
    signedOut();
    return;
  }
  if (State().userInfo.access_token && !IsUsableToken(*State().userInfo.access_token)) {
    log.Error("The stored session holds a token that cannot be sent; signed out");
    State().userInfo = UserInfo{};
    signedOut();
    return;
  }
  if (!State().userInfo.access_token || State().userInfo.access_token->empty()) {
    signedOut();
    return;
  }

  // Decoded off the UI thread; the screens that show the list await it. A damaged list is
  // fetched again by the screens that need it: the session still stands.
  Spawn(ScreenContext(*this).Catalogue().Load());
  // A customer who quit at the agreement has not accepted it: the session waits there again.
  if (store.GetString(StoreKey::kAgreementPending) == "1") {
    AwaitAgreement();
    SwitchScreen(Screen::Agreement);
    return;
  }
  SwitchScreen(Screen::Home);
  SetBottomBarVisible(true);
}

void AppManager::AwaitAgreement() {
  agreementPending_ = true;
  platform().store.SetString(StoreKey::kAgreementPending, "1");
}

void AppManager::AgreementAccepted() {
  if (!agreementPending_) return;
  agreementPending_ = false;
  KeyValueStore& store = platform().store;
  store.SetString(StoreKey::kAgreementPending, "0");
  if (!store.Flush()) platform().log.Error("The accepted agreement could not be written");
}

void AppManager::CheckPushDependencies() {
  Push& push = platform().push;
  Log& log = platform().log;
  const Weak<AppManager> self = WeakAs(this);
  // The answer and the events come in the completions step, on the UI thread. The handlers find
  // the manager through a weak handle, since a late event must not reach a manager that is gone.
  push.CheckAndFixDependencies([&push, &log, self](PushDependencyStatus status) {
    if (status != PushDependencyStatus::Available) {
      log.Error(std::string("Push messaging is unavailable, dependency status: ") +
                ToString(status));
      return;
    }
    push.OnTokenReceived([self](const std::string& token) {
      if (AppManager* m = self.Get()) m->OnTokenReceived(token);
    });
    push.OnMessageReceived([self](const PushMessage& message) {
      if (AppManager* m = self.Get()) m->OnMessageReceived(message);
    });
    push.Subscribe(kPushTopic);
  });
}

void AppManager::ReadSavedTime() {
  KeyValueStore& store = platform().store;
  const auto text = store.GetString(StoreKey::kSavedTime);
  if (!text) return;
  if (const auto parsed = ParseGeneralDateTime(*text)) {
    State().savedTime = *parsed;
  } else {
    // Keeping the old date makes the machine list count as stale, so it is fetched afresh.
    platform().log.Warning("The stored savedTime is not a date: " + *text);
  }
}

void AppManager::Start() {
  platform().location.Start(10, 10);
}

void AppManager::Update() {
  if (Runtime::Current().input().GetKeyDown(Key::Back)) BackKey();
  UpdateCountdowns(DeltaTime());
}

void AppManager::BackKey() {
  // What lies on top goes first: a pop-up, panel or picker closes (or holds the key while it
  // works), and only with none shown does the key leave the screen.
  if (const Scene* scene = view().scene();
      scene != nullptr && DismissTopmostModal(*scene) != BackOutcome::NoModal) {
    return;
  }
  // The first screen of either kind of session ends the client: the history behind the phone
  // screen belongs to a session that has just ended, and going there would show it signed out.
  if (activeScreenIndex == Screen::Home || activeScreenIndex == Screen::PhoneEntry) {
    platform().app.Quit();
  } else {
    SwitchScreen(prevScreenIndex);
  }
}

CodeLockout AppManager::Lockout() const {
  return CodeLockout{timeBeforeNextCodeSend, codeSendAllwed, codeAttempts};
}

void AppManager::Keep(const CodeLockout& lockout) {
  timeBeforeNextCodeSend = lockout.timeBeforeNextCodeSend;
  codeSendAllwed = lockout.codeSendAllwed;
  codeAttempts = lockout.codeAttempts;
}

void AppManager::UpdateCountdowns(float deltaTime) {
  CodeLockout lockout = Lockout();
  lockout.Tick(deltaTime);
  Keep(lockout);
  timeBeforePhoneSend -= deltaTime;

  const Language language = platform().localisation.language();
  if (lockout.Waiting()) {
    ShowLabel(codeTimer, true);
    SetLabelText(codeTimer,
                 Text(TextId::CodeRetryWait, language, {RoundedText(timeBeforeNextCodeSend)}));
  } else {
    ShowLabel(codeTimer, false);
  }

  if (timeBeforePhoneSend > 0) {
    ShowLabel(phoneTimer, true);
    ShowLabel(phoneTimer2, true);
    const std::string text =
        Text(TextId::SmsResendWait, language, {RoundedText(timeBeforePhoneSend)});
    SetLabelText(phoneTimer, text);
    SetLabelText(phoneTimer2, text);
  } else {
    ShowLabel(phoneTimer, false);
    ShowLabel(phoneTimer2, false);
  }
}

View* AppManager::ScreenAt(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= screens.size()) return nullptr;
  return screens[static_cast<std::size_t>(index)].Get();
}

void AppManager::SetBottomBarVisible(bool visible) {
  if (View* bar = bottomBar.Get()) bar->SetActive(visible);
}

bool AppManager::SignedIn() const {
  return State().SignedIn();
}

AppState& AppManager::State() const {
  return scene().AppObject<AppState>();
}

UserInfo& AppManager::Session() {
  return State().userInfo;
}

bool AppManager::NoInternetFlag() const {
  return State().noInternet;
}

void AppManager::SetNoInternetFlag(bool set) {
  State().noInternet = set;
}

bool AppManager::BottomBarWanted(std::int32_t screenIndex) const {
  // The bar leads into the signed-in client, so it must not offer a way round the sign-in or the
  // agreement: not on their screens, not while signed out (settings and the city choice are
  // reachable from the phone screen), and not before the new session's agreement is accepted.
  if (screenIndex == Screen::PhoneEntry || screenIndex == Screen::Code ||
      screenIndex == Screen::Agreement) {
    return false;
  }
  return SignedIn() && !agreementPending_;
}

void AppManager::SwitchScreen(std::int32_t nextScreenIndex) {
  if (ScreenAt(nextScreenIndex) == nullptr) {
    // Nothing changes: the customer stays on a screen that works rather than on none.
    platform().log.Error("SwitchScreen: no screen at index " + std::to_string(nextScreenIndex) +
                         " of " + std::to_string(screens.size()));
    return;
  }
  // Home is reached from a new session's agreement only through its Continue.
  if (nextScreenIndex == Screen::Home) AgreementAccepted();
  const bool barWanted = BottomBarWanted(nextScreenIndex);
  SetBottomBarVisible(barWanted);

  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (static_cast<std::int32_t>(i) == nextScreenIndex) continue;
    View* screen = screens[i].Get();
    if (screen == nullptr) continue;
    if (auto* canvas = screen->GetComponent<Canvas>()) canvas->enabled = false;
    screen->SetActive(false);
  }

  // Re-selecting the shown screen (other than 0) leaves it alone, so it does not load again.
  if (activeScreenIndex == Screen::PhoneEntry || activeScreenIndex != nextScreenIndex) {
    // Looked up again: a disable hook above may have destroyed it.
    if (View* next = ScreenAt(nextScreenIndex)) {
      next->SetActive(true);
      if (auto* canvas = next->GetComponent<Canvas>()) canvas->enabled = true;
    }
    SetBottomBarVisible(barWanted);
  }

  prevScreenIndex = activeScreenIndex;
  activeScreenIndex = nextScreenIndex;
}

void AppManager::SignOutExpired(const std::string& message) {
  if (View* bar = bottomBar.Get()) bar->SetActive(false);
  State().userInfo = UserInfo{};
  State().Changed(SharedRecord::Customer);
  if (PopUp* popUp = ScreenContext(*this).FindPopUp()) popUp->ShowMessage(message);
}

void AppManager::ShowMessage(const std::string& message) {
  if (PopUp* popUp = ScreenContext(*this).FindPopUp()) popUp->ShowMessage(message);
}

void AppManager::BackButton() {
  SwitchScreen(prevScreenIndex);
}

void AppManager::PaymentScreen(const Rorizar& vodomat) {
  // A copy: the machine may be an entry of a list that the screens being switched off rebuild.
  const Rorizar chosen = vodomat;
  SwitchScreen(Screen::Payment);
  View* screen = ScreenAt(Screen::Payment);
  std::vector<PaymentEntry*> entries;
  if (screen != nullptr) screen->GetComponentsInChildren(entries, true);
  if (entries.empty()) {
    platform().log.Error("PaymentScreen: no payment controller on screen " +
                         std::to_string(Screen::Payment));
    return;
  }
  entries.front()->InitializePayment(chosen);
}

void AppManager::LoadUser() {
  const auto stored = platform().store.GetString(StoreKey::kUserInfo);
  if (!stored) {
    platform().log.Warning("LoadUser: no stored session");
    return;
  }
  try {
    State().userInfo = FromJson<UserInfo>(*stored);
    State().Changed(SharedRecord::Customer);
  } catch (const JsonError& e) {
    platform().log.Error(std::string("LoadUser: the stored session cannot be read: ") + e.what());
  }
}

namespace {

// The answer to a sent code: a wrong code is counted, anything else is the new session.
void ApplyLoginReply(AppManager& manager, SignInReply reply, TextInput* field) {
  if (reply.wrongCode) {
    if (field != nullptr) field->SetText("");
    if (PopUp* popUp = ScreenContext(manager).FindPopUp())
      popUp->ShowMessage(Text(TextId::WrongCode, manager.platform().localisation));
    ++manager.codeAttempts;
    return;
  }
  UserInfo session = std::move(reply.session);
  if (session.access_token && !IsUsableToken(*session.access_token)) {
    // Kept, such a token would fail every later request before it is sent.
    manager.platform().log.Error("The sign-in reply holds a token that cannot be sent (" +
                                 std::to_string(session.access_token->size()) +
                                 " bytes); the sign-in failed");
    if (PopUp* popUp = ScreenContext(manager).FindPopUp())
      popUp->ShowMessage(Text(TextId::UnusableSignInReply, manager.platform().localisation));
    if (field != nullptr) field->SetText("");
    return;
  }
  manager.State().userInfo = std::move(session);
  manager.State().Changed(SharedRecord::Customer);
  KeyValueStore& store = manager.platform().store;
  store.SetString(StoreKey::kUserInfo, ToJson(manager.State().userInfo));
  // Stored with the session, so that quitting at the agreement does not skip it next time.
  manager.AwaitAgreement();
  // Written through at once: a customer who signed in stays signed in if the app is killed now.
  if (!store.Flush()) manager.platform().log.Error("The new session could not be written");
  manager.SwitchScreen(Screen::Agreement);
  if (field != nullptr) field->SetText("");
}

// A reply that does not decode fails here, which the spawned task logs; nothing changes.
Task<void> SendCode(Weak<AppManager> self, Weak<TextInput> field) {
  AppManager* manager = self.Get();
  if (manager == nullptr) co_return;
  const ScreenContext ctx(*manager);
  SignInReply reply = co_await ctx.Step(ctx.Web().Login());
  if (AppManager* answered = self.Get()) ApplyLoginReply(*answered, std::move(reply), field.Get());
}

}  // namespace

void AppManager::CheckCode(TextInput& field) {
  const std::string& text = field.text();
  if (Utf8Length(text) == static_cast<std::size_t>(codeLength) && codeSendAllwed) {
    // The field takes digits only, yet its text can be set from elsewhere; a code that is not a
    // whole 32-bit number would reach the service as some other code, so it is not sent.
    std::optional<std::int32_t> code;
    if (!text.empty() &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      code = ParseInt32(text);
    }
    WebHandler* web = ScreenContext(*this).FindWeb();
    if (!code) {
      platform().log.Warning("CheckCode: the code is not a whole number; nothing is sent");
    } else if (web == nullptr) {
      platform().log.Error("CheckCode: no backend client to send the code");
    } else {
      if (!State().userInfo.user) State().userInfo.user = User{};
      State().userInfo.user->code = *code;
      Spawn(SendCode(WeakAs(this), field.WeakAs(&field)));
    }
  }
  CodeLockout lockout = Lockout();
  lockout.LockIfSpent(timeDelay);
  Keep(lockout);
}

void AppManager::OnTokenReceived(const std::string&) {
  // The token identifies the device to the push service: it stays out of the log.
  platform().log.Info("Received Registration Token: ");
}

void AppManager::OnMessageReceived(const PushMessage&) {}

void AppManager::OnDestroy() {
  // An orderly shutdown keeps whatever the screens changed since the last flush.
  if (!platform().store.Flush()) platform().log.Error("The store could not be written at exit");
}

}  // namespace rorizar
