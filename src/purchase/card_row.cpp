#include "purchase/card_row.hpp"

#include <string>
#include <utility>

#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void CardRow::PrefInitialize(const Card& shown) {
  card = shown;
  if (Label* mask = cardMask.Get()) mask->text = card.mask.value_or("");
  if (Button* button = deleteButton.Get()) {
    button->onClick.Clear();
    const Weak<CardRow> self = WeakAs(this);
    button->onClick.AddListener([self] {
      if (CardRow* row = self.Get()) row->DeleteTapped();
    });
  }
}

void CardRow::DeleteTapped() {
  if (asking_) {
    StopAsking();
    Spawn(UnBindCardAsync());
    return;
  }
  asking_ = true;
  if (Label* caption = deleteCaption.Get()) {
    captionText_ = caption->text;
    caption->text = confirmText;
  }
  StopRoutines();
  StartRoutine(StopAskingLater());
}

Task<void> CardRow::StopAskingLater() {
  // A routine of this row: it ends with the row, so the row is there when it resumes.
  SecondsWait wait = Seconds(kConfirmSeconds);
  co_await wait;
  StopAsking();
}

void CardRow::StopAsking() {
  if (!asking_) return;
  asking_ = false;
  if (Label* caption = deleteCaption.Get()) caption->text = captionText_;
}

void CardRow::OnDisable() {
  // A question left open while the profile was away is not answered by a tap on return.
  StopAsking();
}

void CardRow::SetUserProfileScreen(Weak<UserProfileScreen> screen) {
  userProfileScreen = std::move(screen);
}

Task<void> CardRow::UnBindCardAsync() {
  const ScreenContext ctx(*this);
  // The rebuild that follows destroys this row: nothing of it is touched after the request.
  const Weak<UserProfileScreen> screen = userProfileScreen;
  Task<UserInfo> unbinding = ctx.Web().UnbindCard(card.Unbind(), ctx.State().userInfo);
  UserInfo updated = co_await ctx.Step(std::move(unbinding));
  ctx.State().userInfo = std::move(updated);
  ctx.State().Changed(SharedRecord::Customer);
  if (UserProfileScreen* profile = screen.Get()) {
    Task<void> fill = profile->InitializeScreen();
    co_await ctx.Step(std::move(fill));
  }
}

}  // namespace rorizar
