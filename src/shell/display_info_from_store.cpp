/*
 * Copies a stored string into a label on each enable.
 */
#include "shell/display_info_from_store.hpp"

#include "platform/platform.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

void DisplayInfoFromStore::OnEnable() {
  // A label found here is kept, so later enables skip the search.
  if (text.Unset()) {
    if (Label* own = view().GetComponent<Label>()) text = own->WeakAs(own);
  }
  Label* label = text.Get();
  if (label == nullptr) return;
  if (const auto stored = platform().store.GetString(store_key)) label->text = *stored;
}

}  // namespace rorizar
