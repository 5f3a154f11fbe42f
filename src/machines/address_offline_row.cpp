#include "machines/address_offline_row.hpp"

#include <string>
#include <utility>

#include "backend/records.hpp"

namespace rorizar {

void AddressOfflineRow::ScrollCellIndex(int index) {
  // The list may be refilled from a count taken before the cache was replaced; a reused row
  // must not go on showing the machine it showed before.
  const Rorizar* shown = CellEntry<Rorizar>(index);
  if (shown == nullptr) {
    if (Label* label = address.Get()) label->text.clear();
    if (Label* label = number.Get()) label->text.clear();
    return;
  }
  const Rorizar& machine = *shown;

  std::string line;
  // A machine cached without a city shows its address alone rather than a bare ", " before it.
  if (machine.region && machine.region->name && !machine.region->name->empty()) {
    line = *machine.region->name + ", ";
  }
  line += machine.address.value_or(std::string());
  if (Label* label = address.Get()) label->text = std::move(line);
  if (Label* label = number.Get()) label->text = "№ " + std::to_string(machine.externalNumber);
}

}  // namespace rorizar
