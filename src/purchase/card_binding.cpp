// Binding a new card from the profile: the service starts a binding and answers with the address
// of the payment provider's card form, which opens in the payment page overlay. The profile
// learns of the new card when the overlay is closed over it.

#include <memory>
#include <string>
#include <utility>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "purchase/web_view_window.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {

Task<void> UserProfileScreen::BindCardAsync() {
  WebHandler* web = WebHandler::Instance();
  if (web == nullptr) {
    platform().log.Error("BindCardAsync: no backend client");
    co_return;
  }
  const Weak<UserProfileScreen> self = WeakAs(this);
  auto reply = std::make_shared<std::string>();
  ReplyCallback keep = [reply](const std::string& text) { *reply = text; };
  Task<void> bind = web->BindCardAsync(std::move(keep));
  co_await bind;

  UserProfileScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  // A refused session was signed out while the request ended (the phone entry screen is up): a
  // payment page over it would bind nothing and hide the sign-in.
  const AppManager* manager = AppManager::Instance();
  if (manager == nullptr || !manager->userInfo.access_token ||
      manager->userInfo.access_token->empty()) {
    co_return;
  }
  View* overlay = screen->webViewWindow.Get();
  WebViewWindow* window = overlay != nullptr ? overlay->GetComponent<WebViewWindow>() : nullptr;
  if (window == nullptr) {
    screen->platform().log.Error("BindCardAsync: no payment page overlay");
    co_return;
  }
  overlay->SetActive(true);
  // A reply that does not decode fails here, with the overlay shown and no page opened.
  const CardResp card = FromJson<CardResp>(*reply);
  if (!card.formUrl || card.formUrl->empty()) {
    screen->platform().log.Warning("BindCardAsync: the reply holds no form address");
    co_return;
  }
  screen->StartRoutine(window->WebViewWindowInit(*card.formUrl));
}

}  // namespace rorizar
