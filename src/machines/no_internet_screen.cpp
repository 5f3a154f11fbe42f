#include "machines/no_internet_screen.hpp"

#include "backend/web_handler.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void NoInternetScreen::OnEnable() {
  StartRoutine(Activate());
}

Task<void> NoInternetScreen::Activate() {
  // A routine of this view: it ends when the view hides, so `this` outlives every resumption.
  // The flag of the failure that showed the view is set after it shows: it is read a frame later.
  const ScreenContext ctx(*this);
  co_await NextFrame();
  Button* button = showVodomats.Get();
  if (button == nullptr) co_return;
  button->view().SetActive(false);
  // The stored list may still be on its way from the store at start-up.
  if (ctx.Catalogue().Loading()) {
    ConditionWait loaded = ctx.Catalogue().UntilLoaded();
    co_await loaded;
  }
  if (ctx.State().noInternet && !ctx.Catalogue().Machines().empty()) {
    button->view().SetActive(true);
  }
}

void NoInternetScreen::ShowVodomatsButton() {
  if (View* list = vodomatsOfflineScreen.Get()) list->SetActive(true);
}

void NoInternetScreen::ReconnectButton() {
  if (AppState* state = ScreenContext(*this).FindState()) state->noInternet = false;
}

}  // namespace rorizar
