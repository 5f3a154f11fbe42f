#pragma once

#include "backend/records.hpp"

namespace rorizar {

// What the manager needs of the payment screen: the shell must not depend on the purchase
// subsystem, so the payment controller implements this and the manager finds it on its screen.
class PaymentEntry {
 public:
  virtual ~PaymentEntry() = default;
  // Prepares a purchase at `vodomat`; called right after the payment screen was switched to.
  virtual void InitializePayment(const Rorizar& vodomat) = 0;
};

}  // namespace rorizar
