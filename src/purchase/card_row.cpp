#include "purchase/card_row.hpp"

#include <string>
#include <utility>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void CardRow::PrefInitialize(const Card& shown) {
  card = shown;
  if (Label* mask = cardMask.Get()) mask->text = card.mask.value_or("");
  if (Button* button = deleteButton.Get()) {
    button->onClick.Clear();
    const Weak<CardRow> self = WeakAs(this);
    button->onClick.AddListener([self] {
      if (CardRow* row = self.Get()) Spawn(row->UnBindCardAsync());
    });
  }
}

void CardRow::SetUserProfileScreen(Weak<UserProfileScreen> screen) {
  userProfileScreen = std::move(screen);
}

Task<void> CardRow::UnBindCardAsync() {
  const ScreenContext ctx(*this);
  // The rebuild that follows destroys this row: nothing of it is touched after the request.
  const Weak<UserProfileScreen> screen = userProfileScreen;
  Task<UserInfo> unbinding = ctx.Web().UnbindCard(card.Unbind(), ctx.Manager().userInfo);
  UserInfo updated = co_await ctx.Step(std::move(unbinding));
  ctx.Manager().userInfo = std::move(updated);
  if (UserProfileScreen* profile = screen.Get()) {
    Task<void> fill = profile->InitializeScreen();
    co_await ctx.Step(std::move(fill));
  }
}

}  // namespace rorizar
