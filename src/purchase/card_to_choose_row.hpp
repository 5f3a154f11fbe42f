#pragma once

#include <boost/describe.hpp>

#include "backend/records.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

class PaymentScreen;

// One row of the card choice: the card's masked number; a tap pays with this card.
class CardToChooseRow final : public Component {
  RORIZAR_COMPONENT(CardToChooseRow)
 public:
  CardToChooseRow();

  Weak<Label> cardMask;
  Weak<Button> button;
  // Raised once the row has started the purchase. It starts with a handler that does nothing,
  // so raising it never finds it empty; the pop-up adds its CloseWindow.
  Signal<> CloseParent;
  // The screen whose purchase a tap pays; held weakly, since a tap may come when it is gone.
  Weak<PaymentScreen> paymentScreen;

  // Shows the card. The purchase is left alone: only a tap puts this row's card into it, so a
  // choice closed without a tap leaves no card behind for a later payment.
  void Init(PaymentScreen& screen, const Card& card);
  void BuyWithThisCard();

  const Card& card() const { return card_; }

  BOOST_DESCRIBE_CLASS(CardToChooseRow, (), (cardMask, button, BuyWithThisCard), (), ())

 private:
  Card card_;
};

}  // namespace rorizar
