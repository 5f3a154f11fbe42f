#pragma once

#include <boost/describe.hpp>

#include "account/profile_card_row.hpp"
#include "backend/records.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

class UserProfileScreen;

// One bound card on the profile: its masked number and a delete button that unbinds it at once.
class CardRow final : public Component, public ProfileCardRow {
  RORIZAR_COMPONENT(CardRow)
 public:
  Card card;
  // The profile that made the row; filled again after the card is unbound.
  Weak<UserProfileScreen> userProfileScreen;
  Weak<Label> cardMask;
  Weak<Button> deleteButton;

  void PrefInitialize(const Card& card) override;
  void SetUserProfileScreen(Weak<UserProfileScreen> screen) override;
  // Asks the service to unbind the card, keeps the customer record it answers with and rebuilds
  // the profile's rows from it, this row included.
  Task<void> UnBindCardAsync();

  BOOST_DESCRIBE_CLASS(CardRow, (), (card, userProfileScreen, cardMask, deleteButton), (), ())
};

}  // namespace rorizar
