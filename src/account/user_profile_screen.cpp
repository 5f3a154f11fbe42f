#include "account/user_profile_screen.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/card_binder.hpp"
#include "account/profile_card_row.hpp"
#include "backend/json.hpp"
#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "platform/customer_texts.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/web_address.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/notice.hpp"
#include "shell/pop_up.hpp"
#include "shell/screen_context.hpp"
#include "shell/screens.hpp"

namespace rorizar {
namespace {

constexpr double kPhonePollSeconds = 0.01;

// The record keeps the gender word of the language that was current when it was chosen.
std::optional<std::string> GenderWord(Language language, std::int32_t choice) {
  if (choice != 0 && choice != 1) return std::nullopt;
  return std::string(TextOf(choice == 0 ? TextId::Male : TextId::Female, language));
}

bool PhoneKnown(const ScreenContext& ctx) {
  const AppState* state = ctx.FindState();
  if (state == nullptr || !state->userInfo.user) return false;
  const auto& phone = state->userInfo.user->phone;
  return phone.has_value() && !phone->empty();
}

bool HasToken(const AppState& state) {
  return state.SignedIn();
}

// An address is stored only when it looks like one: an "@", a dot and no space.
bool AcceptableEmail(const std::string& text) {
  return !text.empty() && text.find('@') != std::string::npos &&
         text.find('.') != std::string::npos && text.find(' ') == std::string::npos;
}

User& CustomerOf(AppState& state) {
  if (!state.userInfo.user) state.userInfo.user = User{};
  return *state.userInfo.user;
}

void Hide(const Weak<View>& view) {
  if (View* v = view.Get()) v->SetActive(false);
}

}  // namespace

void UserProfileScreen::OnEnable() {
  // Spawned, not a routine: leaving the screen does not cancel a filling already under way.
  Spawn(InitializeScreen());
}

Task<void> UserProfileScreen::InitializeScreen() {
  isInitializing = true;
  Hide(datePicker);
  const ScreenContext ctx(*this);
  const Weak<UserProfileScreen> self = WeakAs(this);
  // The screen fills only once a phone number is known; the record itself is not fetched here.
  while (!PhoneKnown(ctx)) {
    ctx.Check();
    SecondsWait step = Seconds(kPhonePollSeconds);
    co_await step;
  }
  UserProfileScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  screen->Fill(CustomerOf(ctx.State()));
}

void UserProfileScreen::Update() {
  if (isInitializing) return;
  const AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr || !state->userInfo.user) return;
  const std::optional<Region>& region = state->userInfo.user->region;
  // Only the city follows: the fields the customer may be typing into are left as they are.
  if (!region || region == shownRegion_) return;
  shownRegion_ = region;
  if (Label* label = city.Get()) label->text = region->name.value_or("");
}

void UserProfileScreen::Fill(const User& user) {
  Hide(genderPicker);
  Hide(webViewWindow);
  Hide(SBPage);
  if (View* popUp = registerPopUp.Get()) {
    popUp->SetActive(user.phone.value_or("") == RecordDefaults::Phone());
  }

  const Language language = platform().localisation.language();
  if (Label* label = gender.Get(); label != nullptr && user.gender && !user.gender->empty()) {
    // Only the exact word of the current language reads as male; any other word, including the
    // other language's, shows as female.
    const std::string_view male = TextOf(TextId::Male, language);
    label->text = std::string(*user.gender == male ? male : TextOf(TextId::Female, language));
  }
  if (TextInput* field = userName.Get();
      field != nullptr && user.fullname && !user.fullname->empty()) {
    field->SetText(*user.fullname);
  }
  if (Label* label = city.Get(); label != nullptr && user.region) {
    label->text = user.region->name.value_or("");
  }
  shownRegion_ = user.region;
  if (TextInput* field = email.Get(); field != nullptr && user.email && !user.email->empty()) {
    field->SetText(*user.email);
  }
  if (Label* label = birthDate.Get()) label->text = user.birthday.value_or("");
  if (Label* label = phoneNumber.Get()) label->text = user.phone.value_or("");
  // Their change handlers run and do nothing while isInitializing is set.
  if (Toggle* toggle = smsMailing.Get()) toggle->SetIsOn(user.smsMailing);
  if (Toggle* toggle = emailMailing.Get()) toggle->SetIsOn(user.emailMailing);

  if (user.cards) RebuildCardRows(*user.cards);
  if (View* notice = noCardsNotice.Get()) {
    // Whatever rows stand, a record without a card list keeps them.
    bool anyRow = false;
    if (const View* parent = cardsParent.Get()) {
      for (const auto& child : parent->children()) anyRow = anyRow || !child->Destroyed();
    }
    notice->SetActive(!anyRow);
  }
  isInitializing = false;
}

void UserProfileScreen::RebuildCardRows(const std::vector<Card>& cards) {
  View* parent = cardsParent.Get();
  if (parent == nullptr) {
    platform().log.Error("UserProfileScreen: no container for the card rows");
    return;
  }
  ClearChildren(*parent);
  if (cards.empty()) return;
  if (!cardRowTemplate) {
    platform().log.Error("UserProfileScreen: no card row template");
    return;
  }
  const Weak<UserProfileScreen> self = WeakAs(this);
  // Rows stack from the top of the container down, in list order; a scrolling container shows
  // the ones below its bottom edge.
  float top = parent->size().y;
  for (const Card& card : cards) {
    View& row = Instantiate(*cardRowTemplate, *parent);
    top -= row.size().y;
    row.SetLocalPosition(Vec2{row.localPosition().x, top});
    std::vector<ProfileCardRow*> controllers;
    row.GetComponentsInChildren(controllers, true);
    if (controllers.empty()) {
      platform().log.Error("UserProfileScreen: the card row template has no card row controller");
      continue;
    }
    controllers.front()->PrefInitialize(card);
    controllers.front()->SetUserProfileScreen(self);
  }
}

Task<void> UserProfileScreen::UpdateUser() {
  const ScreenContext ctx(*this);
  const Weak<UserProfileScreen> self = WeakAs(this);
  Log& log = platform().log;
  KeyValueStore& store = platform().store;
  if (!HasToken(ctx.State())) {
    log.Warning("no token");
    co_return;
  }
  AppState& asked = ctx.State();
  // A refused session ends the step: the cleared store stays clear.
  Task<UserInfo> updating = ctx.Web().UpdateUser(CustomerOf(asked), asked.userInfo);
  UserInfo updated = co_await ctx.Step(std::move(updating));
  AppState& state = ctx.State();
  // Signed out by a logout while the reply was on its way: the old session must not come back.
  if (!HasToken(state)) co_return;
  state.userInfo = std::move(updated);
  state.Changed(SharedRecord::Customer);
  store.SetString(StoreKey::kUserInfo, ToJson(state.userInfo));
  if (!store.Flush()) log.Error("UpdateUser: the session could not be written to the store");
  UserProfileScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  co_await ctx.Step(screen->InitializeScreen());
}

void UserProfileScreen::UpdateWrapper() {
  Spawn(UpdateUser());
}

void UserProfileScreen::SaveUserToStore() {
  AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr) return;
  KeyValueStore& store = platform().store;
  store.SetString(StoreKey::kUserInfo, ToJson(state->userInfo));
  if (!store.Flush()) platform().log.Error("SaveUserToStore: the store could not be written");
}

void UserProfileScreen::ShowDatePicker() {
  if (View* picker = datePicker.Get()) picker->SetActive(true);
}

void UserProfileScreen::ShowGenderPicker() {
  if (View* picker = genderPicker.Get()) picker->SetActive(true);
}

void UserProfileScreen::NameEndEdit() {
  if (AppState* state = ScreenContext(*this).FindState()) {
    // An emptied field keeps the name the customer had.
    if (const TextInput* field = userName.Get(); field != nullptr && !field->text().empty()) {
      CustomerOf(*state).fullname = field->text();
    }
  }
  Spawn(UpdateUser());
}

void UserProfileScreen::EmailEdit() {
  const ScreenContext ctx(*this);
  if (AppState* state = ctx.FindState()) {
    if (const TextInput* field = email.Get(); field != nullptr) {
      if (AcceptableEmail(field->text())) {
        CustomerOf(*state).email = field->text();
      } else if (!field->text().empty()) {
        // The refilling puts the kept address back; without a word the typed one would just
        // seem to vanish.
        if (PopUp* popUp = ctx.FindPopUp()) {
          popUp->ShowMessage(Text(TextId::EmailRefused, platform().localisation));
        }
      }
    }
  }
  Spawn(UpdateUser());
}

void UserProfileScreen::BDateEdit() {
  // The picker has already written the chosen date into the record.
  Spawn(UpdateUser());
}

void UserProfileScreen::SMSToggle() {
  ConsentToggled(smsMailing, &User::smsMailing);
}

void UserProfileScreen::EmailToggle() {
  ConsentToggled(emailMailing, &User::emailMailing);
}

void UserProfileScreen::ConsentToggled(const Weak<Toggle>& toggle, bool User::*consent) {
  // The filling's own changes of the toggles are not the customer's.
  if (isInitializing) return;
  AppState* state = ScreenContext(*this).FindState();
  if (const Toggle* t = toggle.Get(); state != nullptr && t != nullptr) {
    CustomerOf(*state).*consent = t->isOn();
  }
  Spawn(UpdateUser());
}

void UserProfileScreen::GenderEdit(std::int32_t choice) {
  AppState* state = ScreenContext(*this).FindState();
  const auto word = GenderWord(platform().localisation.language(), choice);
  if (state != nullptr && word) CustomerOf(*state).gender = *word;
  Spawn(UpdateUser());
}

void UserProfileScreen::SocialButton(std::string url) {
  AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr) return;
  const User& user = CustomerOf(*state);
  const std::optional<std::string>* link = nullptr;
  if (url == "vk") link = &user.vk_support;
  if (url == "fb") link = &user.fb_support;
  if (url == "in") link = &user.in_support;
  if (link == nullptr) return;
  const std::string address = link->value_or("");
  if (!IsWebAddress(address)) {
    // The address itself stays out of the log: it is outside input, and may hold anything.
    platform().log.Warning("SocialButton: the \"" + url +
                           "\" link is not a web address; nothing is opened");
    return;
  }
  if (!platform().app.OpenURL(address)) ShowNotice(*this, TextId::AddressNotOpened);
}

Task<void> UserProfileScreen::BindCardAsync() {
  CardBinder* binder = view().GetComponent<CardBinder>();
  if (binder == nullptr) {
    platform().log.Error("BindCardAsync: the profile has no card binding");
    co_return;
  }
  Task<void> binding = binder->BindNewCard();
  co_await binding;
}

Task<void> UserProfileScreen::Logout() {
  const ScreenContext ctx(*this);
  KeyValueStore& store = platform().store;
  Log& log = platform().log;
  Task<void> asking = ctx.Web().Logout();
  try {
    co_await ctx.Step(std::move(asking));
  } catch (const RequestRefused& refused) {
    // Whatever the service answers, the customer asked to leave: a refusal (or a session it
    // already refused) must not keep them signed in on this device.
    log.Warning(std::string("Logout: ") + refused.what() + "; signed out here all the same");
  }
  AppManager& manager = ctx.Manager();
  manager.SwitchScreen(Screen::PhoneEntry);
  if (View* bar = manager.bottomBar.Get()) bar->SetActive(false);
  store.DeleteAll();
  // Written through, so the session does not come back at the next start after a crash.
  if (!store.Flush()) log.Error("Logout: the cleared store could not be written");
  AppState& state = ctx.State();
  state.userInfo = UserInfo{};
  state.userInfo.user = User{};
  state.Changed(SharedRecord::Customer);
}

}  // namespace rorizar
