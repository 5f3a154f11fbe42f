#pragma once

#include <string>

#include "platform/ui/component.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

// Marks a view as a pop-up, panel or picker laid over what is below it. While it is shown, the
// back key closes it before anything else happens, keyboard focus stays inside it, and a screen
// reader hears it as a dialog named by `label`.
//
// Back runs the layout's `onBack` handler (the same one its close button runs); without one it
// hides the view. A pop-up that must not be dismissed while it works (an order being followed)
// sets `holdsBack`: Back then does nothing while it is shown. A passing message that goes by
// itself clears `trapsFocus`: it takes Back, but the keys go on reaching what is around it.
class Modal final : public Component {
  RORIZAR_COMPONENT(Modal)
 public:
  std::string label;
  bool holdsBack = false;
  bool trapsFocus = true;
  Signal<> onBack;

  void Dismiss();
};

// The shown modal drawn above every other shown one, or null; with `FocusTrap::Only`, the
// topmost of those that keep keyboard focus inside them.
enum class FocusTrap { Any, Only };
Modal* TopmostModal(const Scene& scene, FocusTrap which = FocusTrap::Any);

// What the back key did to the pop-ups: closed the topmost one, was held by it, or found none
// (the screens' own navigation then decides).
enum class BackOutcome { Closed, Held, NoModal };
BackOutcome DismissTopmostModal(const Scene& scene);

}  // namespace rorizar
