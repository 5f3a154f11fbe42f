/*
 * Awake must run first: until it stores the view's handle, OnEnable has nothing to move.
 */
#include "shell/scroll_resetter.hpp"

namespace rorizar {

void ScrollReseter::Awake() {
  content_ = view().GetWeak();
}

void ScrollReseter::OnEnable() {
  if (View* content = content_.Get()) content->SetLocalPosition({0, 0});
}

}  // namespace rorizar
