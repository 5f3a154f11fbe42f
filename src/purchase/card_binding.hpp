#pragma once

#include <boost/describe.hpp>

#include "account/card_binder.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// Binding a new card from the profile: the service starts a binding and answers with the address
// of the payment provider's card form, which opens in the payment page overlay. The profile
// learns of the new card when the overlay is closed over it. It sits on the profile's view.
class CardBinding final : public Component, public CardBinder {
  RORIZAR_COMPONENT(CardBinding)
 public:
  // The payment page overlay.
  Weak<View> webViewWindow;

  Task<void> BindNewCard() override;

  BOOST_DESCRIBE_CLASS(CardBinding, (), (webViewWindow), (), ())
};

}  // namespace rorizar
