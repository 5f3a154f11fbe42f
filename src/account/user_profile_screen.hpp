#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/records.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// The customer's own record: name, e-mail, birth date, gender and the two mailing consents, each
// edit sent to the service at once and the screen filled again from its reply; the bound cards,
// the operator's social pages and signing out.
class UserProfileScreen final : public Component {
  RORIZAR_COMPONENT(UserProfileScreen)
 public:
  Weak<TextInput> userName;
  Weak<Label> city;
  Weak<Label> phoneNumber;
  Weak<TextInput> email;
  Weak<Label> birthDate;
  Weak<View> datePicker;
  Weak<Label> gender;
  Weak<View> genderPicker;
  Weak<Toggle> smsMailing;
  Weak<Toggle> emailMailing;
  Weak<View> SBPage;
  // Set while a filling writes the controls, so the toggles' own change events send nothing.
  bool isInitializing = false;
  Weak<View> cardsParent;
  // Says that no card is bound yet, where the card list would be bare.
  Weak<View> noCardsNotice;
  PrefabRef cardRowTemplate;
  // The payment page overlay; every filling hides it.
  Weak<View> webViewWindow;
  Weak<View> registerPopUp;

  // Fills the controls from the customer record once a phone number is known.
  Task<void> InitializeScreen();
  void ShowDatePicker();
  void ShowGenderPicker();
  void SaveUserToStore();
  // Called when the payment page closes over this screen.
  void UpdateWrapper();
  void NameEndEdit();
  void EmailEdit();
  void BDateEdit();
  void SMSToggle();
  void EmailToggle();
  void GenderEdit(std::int32_t gender);
  Task<void> Logout();
  // Binds a new card through the card binder that sits on this screen's view.
  Task<void> BindCardAsync();
  void SocialButton(std::string url);

  BOOST_DESCRIBE_CLASS(UserProfileScreen, (),
                       (userName, city, phoneNumber, email, birthDate, datePicker, gender,
                        genderPicker, smsMailing, emailMailing, SBPage, isInitializing, cardsParent,
                        noCardsNotice, cardRowTemplate, webViewWindow, registerPopUp,
                        InitializeScreen, ShowDatePicker, ShowGenderPicker, SaveUserToStore,
                        UpdateWrapper, NameEndEdit, EmailEdit, BDateEdit, SMSToggle, EmailToggle,
                        GenderEdit, Logout, BindCardAsync, SocialButton),
                       (), ())

 protected:
  void OnEnable() override;
  // The customer record can change while the screen is shown: the home screen's refresh after a
  // restart answers after a quick customer has already come here.
  void Update() override;

 private:
  // Sends the customer record, keeps the reply as the session and fills the screen again.
  Task<void> UpdateUser();
  void Fill(const User& user);
  void RebuildCardRows(const std::vector<Card>& cards);
  void ConsentToggled(const Weak<Toggle>& toggle, bool User::*consent);

  // The city the screen was filled with, to see the record's city change.
  std::optional<Region> shownRegion_;
};

}  // namespace rorizar
