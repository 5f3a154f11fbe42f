#pragma once

#include <boost/describe.hpp>

#include "backend/records.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// The card choice at checkout: one row per bound card; a tap on a row pays with that card, and
// the pop-up closes while the purchase request is still in flight.
class ChoseCardPopUp final : public Component {
  RORIZAR_COMPONENT(ChoseCardPopUp)
 public:
  Weak<View> cardParent;
  PrefabRef cardRowTemplate;

  // The first pop-up that came into being in the current scene, or in `scene`.
  static ChoseCardPopUp* Instance();
  static ChoseCardPopUp* InstanceIn(Scene& scene);

  // Rebuilds the rows from the customer's cards, in list order. `waterToBuy` is the payment
  // screen's purchase record, which every row writes its card into; the screen that owns it
  // holds this pop-up in its own tree, so the record outlives the rows.
  void CardsPopUpInit(Water& waterToBuy);
  void CloseWindow();

  BOOST_DESCRIBE_CLASS(ChoseCardPopUp, (), (cardParent, cardRowTemplate, CloseWindow), (), ())

 protected:
  void Awake() override;
};

}  // namespace rorizar
