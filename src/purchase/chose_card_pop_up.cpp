/*
 * Fills a container with a row for each of the customer's cards, read from the app state. Each row
 * gets the payment screen it pays through, and its CloseParent leads back to CloseWindow. Closing
 * only hides the view; the rows stay until the next CardsPopUpInit clears them.
 */
#include "purchase/chose_card_pop_up.hpp"

#include <typeindex>

#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/scene_instance.hpp"
#include "purchase/card_to_choose_row.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

constexpr float kRowGap = 8;

}  // namespace

ChoseCardPopUp* ChoseCardPopUp::InstanceIn(Scene& scene) {
  return SceneInstance<ChoseCardPopUp>(scene);
}

void ChoseCardPopUp::Awake() {
  // The first one registered stays the instance; a later one is simply not it.
  Weak<Component>& slot = scene().InstanceSlot(std::type_index(typeid(ChoseCardPopUp)));
  // The slot is weak: once the registered pop-up is gone it reads as null, and one that wakes
  // later can take it.
  if (slot.Get() == nullptr) slot = GetWeak();
}

void ChoseCardPopUp::CardsPopUpInit(PaymentScreen& screen) {
  View* parent = cardParent.Get();
  if (parent == nullptr || !cardRowTemplate) {
    platform().log.Error("CardsPopUpInit: the card container or its row template is missing");
    return;
  }
  // Cleared before the customer is looked up, so without a card list the container is left empty
  // rather than showing earlier cards.
  ClearChildren(*parent);
  const AppState* state = ScreenContext(*this).FindState();
  if (state == nullptr || !state->userInfo.user || !state->userInfo.user->cards) return;

  const Weak<ChoseCardPopUp> self = WeakAs(this);
  Log& log = platform().log;
  // Rows stack down from the container's top edge, in the order of the customer's list.
  float top = parent->size().y;
  for (const Card& card : *state->userInfo.user->cards) {
    log.Info(card.mask.value_or(""));
    View& rowView = Instantiate(*cardRowTemplate, *parent);
    // The height comes off before the row is placed, the gap after: in a container 300 high, rows
    // of 50 land at 250, 192 and 134.
    top -= rowView.size().y;
    rowView.SetLocalPosition({rowView.localPosition().x, top});
    top -= kRowGap;
    CardToChooseRow* row = rowView.GetComponent<CardToChooseRow>();
    if (row == nullptr) {
      log.Error("CardsPopUpInit: the row template has no CardToChooseRow");
      Destroy(rowView);
      return;
    }
    row->Init(screen, card);
    row->CloseParent.AddListener([self] {
      if (ChoseCardPopUp* popUp = self.Get()) popUp->CloseWindow();
    });
  }
}

void ChoseCardPopUp::CloseWindow() {
  view().SetActive(false);
}

}  // namespace rorizar
