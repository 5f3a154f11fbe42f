/*
 * Ties one card to one payment screen: Init stores both and wires the button, and a tap writes the
 * card's binding id into the screen's purchase, spawns the checkout and then raises CloseParent.
 */
#include "purchase/card_to_choose_row.hpp"

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "purchase/payment_screen.hpp"

namespace rorizar {

CardToChooseRow::CardToChooseRow() {
  CloseParent.AddListener([] {});
}

void CardToChooseRow::Init(PaymentScreen& screen, const Card& card) {
  if (Label* label = cardMask.Get()) label->text = card.mask.value_or("");
  paymentScreen = screen.WeakAs(&screen);
  card_ = card;

  if (button.Get() == nullptr) {
    if (Button* own = view().GetComponent<Button>()) button = own->WeakAs(own);
  }
  if (Button* b = button.Get()) {
    // Without this, a second Init on the same row would make one tap call BuyWithThisCard twice.
    b->onClick.RemoveAllListeners();
    const Weak<CardToChooseRow> self = WeakAs(this);
    b->onClick.AddListener([self] {
      if (CardToChooseRow* row = self.Get()) row->BuyWithThisCard();
    });
  }
}

void CardToChooseRow::BuyWithThisCard() {
  PaymentScreen* screen = paymentScreen.Get();
  if (screen == nullptr) {
    platform().log.Error("BuyWithThisCard: the row belongs to no payment screen");
    return;
  }
  // Tested before the binding id is written, so a tap during a running purchase leaves
  // `screen->water` as it was.
  if (screen->CheckoutRunning()) {
    platform().log.Info("Buy: a purchase is already running; this tap does nothing");
    return;
  }
  screen->water.cardBindingId = card_.bindingId;
  Spawn(screen->CheckOut(screen->water));
  CloseParent.Emit();
}

}  // namespace rorizar
