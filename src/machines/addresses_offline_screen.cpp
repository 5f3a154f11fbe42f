#include "machines/addresses_offline_screen.hpp"

#include "platform/runtime/waits.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {

void AddressesOfflineScreen::OnEnable() {
  StartRoutine(Activate());
}

Task<void> AddressesOfflineScreen::Activate() {
  // A routine of this view: it ends when the list hides, so `this` outlives every resumption.
  const ScreenContext ctx(*this);
  // The stored list may still be on its way from the store at start-up.
  if (ctx.Catalogue().Loading()) {
    ConditionWait loaded = ctx.Catalogue().UntilLoaded();
    co_await loaded;
  }
  RecyclingList* list = lsrAddresses.Get();
  if (list == nullptr) co_return;
  if (!list->Source()) {
    list->SetSource(CatalogueMachines(ctx));
  }
  list->RefillCells();
}

void AddressesOfflineScreen::ReconnectButton() {
  if (AppState* state = ScreenContext(*this).FindState()) state->noInternet = false;
  view().SetActive(false);
}

}  // namespace rorizar
