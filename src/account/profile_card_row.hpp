#pragma once

#include "backend/records.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

class UserProfileScreen;

// What the profile asks of each row it builds from its card row template: show this card, and
// know the screen to refill after the card is unbound. The row controller implements it, so the
// profile needs nothing else of the card rows.
class ProfileCardRow {
 public:
  virtual ~ProfileCardRow() = default;
  virtual void PrefInitialize(const Card& card) = 0;
  virtual void SetUserProfileScreen(Weak<UserProfileScreen> screen) = 0;
};

}  // namespace rorizar
