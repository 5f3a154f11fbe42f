#include "account/user_profile_screen.hpp"
#include "platform/platform.hpp"

namespace rorizar {

// NOTE: binding a card belongs with the card rows and the payment page; until they arrive the
// add-card control says so in the log and does nothing.
Task<void> UserProfileScreen::BindCardAsync() {
  platform().log.Warning("BindCardAsync: card binding is not available in this build");
  co_return;
}

}  // namespace rorizar
