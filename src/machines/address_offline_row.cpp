#include "machines/address_offline_row.hpp"

#include <string>
#include <utility>

#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void AddressOfflineRow::ScrollCellIndex(int index) {
  const MachineCatalogue* catalogue = ScreenContext(*this).FindCatalogue();
  if (catalogue == nullptr) return;
  const auto& machines = catalogue->Machines();
  // The list may be refilled from a count taken before the cache was replaced; a reused row
  // must not go on showing the machine it showed before.
  if (index < 0 || static_cast<std::size_t>(index) >= machines.size()) {
    if (Label* label = address.Get()) label->text.clear();
    if (Label* label = number.Get()) label->text.clear();
    return;
  }
  const Rorizar& machine = machines[static_cast<std::size_t>(index)];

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
