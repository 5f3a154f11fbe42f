#include "machines/addresses_offline_screen.hpp"

#include <limits>

#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {

void AddressesOfflineScreen::OnEnable() {
  StartRoutine(Activate());
}

Task<void> AddressesOfflineScreen::Activate() {
  // A routine of this view: it ends when the list hides, so `this` outlives every resumption.
  ConditionWait managerReady = Until([] { return AppManager::Instance() != nullptr; });
  co_await managerReady;
  const AppManager* manager = AppManager::Instance();
  RecyclingList* list = lsrAddresses.Get();
  if (manager == nullptr || list == nullptr) co_return;
  const auto count = manager->allVodomats.vodomats.size();
  list->totalCount = count > static_cast<std::size_t>(std::numeric_limits<int>::max())
                         ? std::numeric_limits<int>::max()
                         : static_cast<int>(count);
  list->RefillCells();
}

void AddressesOfflineScreen::ReconnectButton() {
  if (AppManager* manager = AppManager::Instance()) manager->noInternet = false;
  view().SetActive(false);
}

}  // namespace rorizar
