#include "machines/saved_list_time.hpp"

#include <optional>

#include "backend/store_keys.hpp"
#include "platform/date_time.hpp"
#include "platform/platform.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

void SavedListTime::OnEnable() {
  Label* label = view().GetComponent<Label>();
  if (label == nullptr) {
    platform().log.Error("SavedListTime on " + view().Path() + " has no label");
    return;
  }
  // Read from the store, not from the manager: the manager takes the time only at start-up,
  // while every refresh of the list writes it to the store together with the list.
  const std::optional<std::string> stored = platform().store.GetString(StoreKey::kSavedTime);
  const std::optional<DateTime> saved =
      stored ? ParseGeneralDateTime(*stored) : std::optional<DateTime>();
  if (stored && !saved) platform().log.Warning("The stored savedTime is not a date: " + *stored);
  label->text = saved ? prefix + FormatDateTime(*saved, "dd/MM/yyyy HH:mm") : std::string();
}

}  // namespace rorizar
