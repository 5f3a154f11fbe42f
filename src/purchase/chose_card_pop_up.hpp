#pragma once

#include <boost/describe.hpp>

#include "backend/records.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

class PaymentScreen;

// The card choice at checkout: one row per bound card; a tap on a row pays with that card, and
// the pop-up closes while the purchase request is still in flight.
class ChoseCardPopUp final : public Component {
  RORIZAR_COMPONENT(ChoseCardPopUp)
 public:
  Weak<View> cardParent;
  PrefabRef cardRowTemplate;

  // The first pop-up that came into being in `scene`.
  static ChoseCardPopUp* InstanceIn(Scene& scene);

  // Rebuilds the rows from the customer's cards, in list order; a tapped row pays the purchase
  // `screen` prepares, with its card.
  void CardsPopUpInit(PaymentScreen& screen);
  void CloseWindow();

  BOOST_DESCRIBE_CLASS(ChoseCardPopUp, (), (cardParent, cardRowTemplate, CloseWindow), (), ())

 protected:
  void Awake() override;
};

}  // namespace rorizar
