#pragma once

#include "platform/runtime/task.hpp"

namespace rorizar {

// Binds a new bank card for the customer. The profile's add-card action asks whichever component
// of its own view provides this, so the profile knows nothing of how a card is bound (the payment
// provider's form in the payment page overlay) and never depends on the purchase screens.
class CardBinder {
 public:
  virtual ~CardBinder() = default;
  virtual Task<void> BindNewCard() = 0;
};

}  // namespace rorizar
