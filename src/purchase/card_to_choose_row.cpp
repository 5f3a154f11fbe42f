/*
 * Ties one card to the shared purchase record and pays with it on a tap. Init must run first: it
 * keeps the pointer to the record and hooks up the button that leads to BuyWithThisCard.
 */
#include "purchase/card_to_choose_row.hpp"

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene_instance.hpp"
#include "purchase/payment_screen.hpp"

namespace rorizar {

CardToChooseRow::CardToChooseRow() {
  CloseParent.AddListener([] {});
}

void CardToChooseRow::Init(Water& waterToBuy, const Card& card) {
  if (Label* label = cardMask.Get()) label->text = card.mask.value_or("");
  waterToBuy.cardBindingId = card.bindingId;
  water = &waterToBuy;
  card_ = card;

  if (button.Get() == nullptr) {
    if (Button* own = view().GetComponent<Button>()) button = own->WeakAs(own);
  }
  if (Button* b = button.Get()) {
    b->onClick.RemoveAllListeners();
    const Weak<CardToChooseRow> self = WeakAs(this);
    b->onClick.AddListener([self] {
      if (CardToChooseRow* row = self.Get()) row->BuyWithThisCard();
    });
  }
}

void CardToChooseRow::BuyWithThisCard() {
  PaymentScreen* screen = SceneInstance<PaymentScreen>(scene());
  if (screen == nullptr || water == nullptr) {
    platform().log.Error("BuyWithThisCard: no payment screen or no purchase to pay");
    return;
  }
  paymentScreen = screen->WeakAs(screen);
  if (screen->CheckoutRunning()) {
    platform().log.Info("Buy: a purchase is already running; this tap does nothing");
    return;
  }
  // Init of each row wrote its card into the same record, so after filling rows A, B and C it
  // holds C. The tapped row puts its own card back before the checkout reads the record.
  water->cardBindingId = card_.bindingId;
  Spawn(screen->CheckOut(*water));
  CloseParent.Emit();
}

}  // namespace rorizar
