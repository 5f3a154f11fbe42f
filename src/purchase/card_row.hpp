#pragma once

#include <boost/describe.hpp>
#include <string>

#include "account/profile_card_row.hpp"
#include "backend/records.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

class UserProfileScreen;

// One bound card on the profile: its masked number and a delete button. Unbinding a card cannot
// be undone from here, so the first tap asks (the button reads `confirmText` for a few seconds)
// and only a second tap unbinds it.
class CardRow final : public Component, public ProfileCardRow {
  RORIZAR_COMPONENT(CardRow)
 public:
  Card card;
  // The profile that made the row; filled again after the card is unbound.
  Weak<UserProfileScreen> userProfileScreen;
  Weak<Label> cardMask;
  Weak<Button> deleteButton;
  // The delete button's caption, and what it reads while it waits for the second tap.
  Weak<Label> deleteCaption;
  std::string confirmText = "Да, удалить";

  void PrefInitialize(const Card& card) override;
  void SetUserProfileScreen(Weak<UserProfileScreen> screen) override;
  // Asks the service to unbind the card, keeps the customer record it answers with and rebuilds
  // the profile's rows from it, this row included.
  Task<void> UnBindCardAsync();
  // The delete button: asks first, unbinds on the second tap while it asks.
  void DeleteTapped();
  bool AsksToConfirm() const { return asking_; }

  static constexpr double kConfirmSeconds = 5;

  BOOST_DESCRIBE_CLASS(CardRow, (),
                       (card, userProfileScreen, cardMask, deleteButton, deleteCaption,
                        confirmText),
                       (), ())

 protected:
  void OnDisable() override;

 private:
  void StopAsking();
  Task<void> StopAskingLater();

  bool asking_ = false;
  std::string captionText_;
};

}  // namespace rorizar
