#include "platform/ui/modal.hpp"

#include "platform/ui/view.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

void Modal::Dismiss() {
  if (onBack.Count() > 0) {
    onBack.Emit();
  } else {
    view().SetActive(false);
  }
}

Modal* TopmostModal(const Scene& scene, FocusTrap which) {
  Modal* topmost = nullptr;
  // The drawing walk visits views in the order they are painted, so the last shown modal it
  // meets is the one the customer sees on top.
  WalkVisualTree(scene, [&topmost, which](View& view, const VisualState& state) {
    auto* modal = view.GetComponent<Modal>();
    if (modal != nullptr && which == FocusTrap::Only && !modal->trapsFocus) modal = nullptr;
    if (modal != nullptr && state.alpha > 0) {
      if (Intersect(state.rect, state.clip).width > 0) topmost = modal;
    }
    return true;
  });
  return topmost;
}

BackOutcome DismissTopmostModal(const Scene& scene) {
  Modal* modal = TopmostModal(scene);
  if (modal == nullptr) return BackOutcome::NoModal;
  if (modal->holdsBack) return BackOutcome::Held;
  modal->Dismiss();
  return BackOutcome::Closed;
}

}  // namespace rorizar
