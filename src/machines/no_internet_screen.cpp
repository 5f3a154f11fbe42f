#include "machines/no_internet_screen.hpp"

#include "backend/web_handler.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void NoInternetScreen::OnEnable() {
  StartRoutine(Activate());
}

Task<void> NoInternetScreen::Activate() {
  // A routine of this view: it ends when the view hides, so `this` outlives every resumption.
  // The wait also lasts at least one frame, so the flag of the failure that showed the view is
  // already set when it is read below. The wait is named: g++ 12 destroys temporaries built
  // inside a co_await expression twice.
  const ScreenContext ctx(*this);
  ConditionWait ready = ctx.UntilReady();
  co_await ready;
  Button* button = showVodomats.Get();
  if (button == nullptr) co_return;
  button->view().SetActive(false);
  // The stored list may still be on its way from the store at start-up.
  if (ctx.Catalogue().Loading()) {
    ConditionWait loaded = ctx.Catalogue().UntilLoaded();
    co_await loaded;
  }
  const AppManager& manager = ctx.Manager();
  if (manager.noInternet && !ctx.Catalogue().Machines().empty()) {
    button->view().SetActive(true);
  }
}

void NoInternetScreen::ShowVodomatsButton() {
  if (View* list = vodomatsOfflineScreen.Get()) list->SetActive(true);
}

void NoInternetScreen::ReconnectButton() {
  if (AppManager* manager = ScreenContext(*this).FindManager()) manager->noInternet = false;
}

}  // namespace rorizar
