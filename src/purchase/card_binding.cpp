// Binding a new card from the profile: the service starts a binding and answers with the address
// of the payment provider's card form, which opens in the payment page overlay. The profile
// learns of the new card when the overlay is closed over it.

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "purchase/web_view_window.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

Task<void> UserProfileScreen::BindCardAsync() {
  const ScreenContext ctx(*this);
  const Weak<UserProfileScreen> self = WeakAs(this);
  // A refused session ends the step (the phone entry screen is up): a payment page over it
  // would bind nothing and hide the sign-in.
  Task<CardResp> binding = ctx.Web().BindCard();
  CardResp card;
  std::exception_ptr undecodable;
  try {
    card = co_await ctx.Step(std::move(binding));
  } catch (const JsonError&) {
    undecodable = std::current_exception();
  }

  UserProfileScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  View* overlay = screen->webViewWindow.Get();
  WebViewWindow* window = overlay != nullptr ? overlay->GetComponent<WebViewWindow>() : nullptr;
  if (window == nullptr) {
    screen->platform().log.Error("BindCardAsync: no payment page overlay");
    co_return;
  }
  overlay->SetActive(true);
  // A reply that does not decode fails here, with the overlay shown and no page opened.
  if (undecodable) std::rethrow_exception(undecodable);
  if (!card.formUrl || card.formUrl->empty()) {
    screen->platform().log.Warning("BindCardAsync: the reply holds no form address");
    co_return;
  }
  screen->StartRoutine(window->WebViewWindowInit(*card.formUrl));
}

}  // namespace rorizar
