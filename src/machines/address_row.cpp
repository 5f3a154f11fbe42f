#include "machines/address_row.hpp"

#include <string>

#include "platform/customer_texts.hpp"
#include "platform/platform.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void AddressRow::ScrollCellIndex(int index) {
  vodomatIndex = index;
  // A list refilled from a count taken before the list was replaced: a reused row must not go
  // on showing the machine it showed before.
  const Rorizar* shown = CellEntry<Rorizar>(index);
  if (shown == nullptr) {
    address.clear();
    if (Label* label = distance.Get()) label->text.clear();
    if (Label* label = number.Get()) label->text.clear();
    return;
  }
  const Rorizar& machine = *shown;
  if (Label* label = distance.Get()) {
    label->text =
        machine.distance != 0
            ? std::to_string(machine.distance) +
                  std::string(TextOf(TextId::MetresUnit, platform().localisation.language()))
            : std::string();
  }
  address = machine.address.value_or(std::string());
  if (Label* label = number.Get()) {
    label->text = std::to_string(machine.externalNumber) + ". " + address;
  }
}

void AddressRow::PayAtThisVodomat() {
  const ScreenContext ctx(*this);
  AppManager* manager = ctx.FindManager();
  const AppState* state = ctx.FindState();
  if (manager == nullptr || state == nullptr || !state->userInfo.isFilled()) return;
  // The list may have been replaced (a search, a finished fetch) since this row was filled.
  const Rorizar* machine = CellEntry<Rorizar>(vodomatIndex);
  if (machine == nullptr) {
    platform().log.Warning("PayAtThisVodomat: row " + std::to_string(vodomatIndex) +
                           " is not in the current list of " + std::to_string(CellCount()));
    return;
  }
  manager->PaymentScreen(*machine);
}

}  // namespace rorizar
