#include "purchase/card_row.hpp"

#include <string>
#include <utility>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {

void CardRow::PrefInitialize(const Card& shown) {
  card = shown;
  if (Label* mask = cardMask.Get()) mask->text = card.mask.value_or("");
  if (Button* button = deleteButton.Get()) {
    button->onClick.Clear();
    const Weak<CardRow> self = WeakAs(this);
    button->onClick.Connect([self] {
      if (CardRow* row = self.Get()) Spawn(row->UnBindCardAsync());
    });
  }
}

void CardRow::SetUserProfileScreen(Weak<UserProfileScreen> screen) {
  userProfileScreen = std::move(screen);
}

Task<void> CardRow::UnBindCardAsync() {
  WebHandler* web = WebHandler::Instance();
  if (web == nullptr) {
    platform().log.Error("UnBindCardAsync: no backend client");
    co_return;
  }
  // The rebuild that follows destroys this row: nothing of it is touched after the request.
  const Weak<UserProfileScreen> screen = userProfileScreen;
  ReplyCallback onReply = [](const std::string& reply) {
    AppManager* manager = AppManager::Instance();
    if (manager == nullptr) return;
    FromJsonOverwrite(reply, manager->userInfo);
  };
  Task<void> unbind = web->UnbindCardAsync(std::move(onReply), ToJson(card.Unbind()));
  co_await unbind;
  if (UserProfileScreen* profile = screen.Get()) {
    Task<void> fill = profile->InitializeScreen();
    co_await fill;
  }
}

}  // namespace rorizar
