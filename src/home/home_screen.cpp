#include "home/home_screen.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "home/promotion_pictures.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {
namespace {

bool SignedIn(const ScreenContext& ctx) {
  const AppState* state = ctx.FindState();
  return state != nullptr && state->SignedIn();
}

}  // namespace

void HomeScreen::OnEnable() {
  if (RecyclingList* list = historyList.Get(); list != nullptr && !list->Source()) {
    list->SetSource(OrdersList(ScreenContext(*this)));
  }
  // Spawned, not a routine: leaving the screen does not cancel a refresh already under way.
  Spawn(LoadHome());
}

Task<void> HomeScreen::LoadHome() {
  HideHistory();
  const ScreenContext ctx(*this);
  // `this` may be gone after any suspension: the steps get what they need now.
  const Weak<HomeScreen> self = WeakAs(this);
  // The token arrives with the sign-in; until then there is nothing to ask the service for.
  while (!SignedIn(ctx)) {
    ctx.Check();
    Task<void> signingIn = ctx.State().Next(SharedRecord::Customer);
    co_await ctx.Step(std::move(signingIn));
  }
  // A refused token signs the customer out while a step completes; every further request would
  // be refused too and sign out, with its message, once more.
  co_await ctx.Step(RefreshUser(ctx, self));
  if (!SignedIn(ctx)) co_return;
  co_await ctx.Step(RefreshMachines(ctx));
  if (!SignedIn(ctx)) co_return;
  co_await ctx.Step(LoadPromotions(ctx));
}

Task<void> HomeScreen::RefreshUser(ScreenContext ctx, Weak<HomeScreen> self) {
  Task<UserInfo> asking = ctx.Web().GetUserData(ctx.State().userInfo);
  UserInfo fresh = co_await ctx.Step(std::move(asking));
  AppState& state = ctx.State();
  // Signed out here while the reply was on its way: the old session must not come back.
  if (!state.SignedIn()) co_return;
  state.userInfo = std::move(fresh);
  state.Changed(SharedRecord::Customer);
  HomeScreen* screen = self.Get();
  if (screen == nullptr || !state.userInfo.user) co_return;
  if (Label* label = screen->pointsCount.Get()) {
    label->text = FloatText(state.userInfo.user->pointsCount);
  }
}

Task<void> HomeScreen::RefreshMachines(ScreenContext ctx) {
  // The saved list, which the catalogue loads at start-up, stands in while the fresh one loads.
  // A refused session ends the step before any list comes: the cleared store stays clear. The
  // text is the catalogue's to decode, off the UI thread and only when it is not the list it
  // holds already.
  Task<std::string> asking = ctx.Web().GetAllVodomatsText();
  std::string reply = co_await ctx.Step(std::move(asking));
  // Signed out by a logout while the list was decoded: the cleared store stays clear.
  std::function<bool()> stillSignedIn = [ctx] { return SignedIn(ctx); };
  co_await ctx.Step(ctx.Catalogue().Refresh(std::move(reply), std::move(stillSignedIn)));
}

Task<void> HomeScreen::LoadPromotions(ScreenContext ctx) {
  const Stocks& held = ctx.State().stocks;
  if (held.articles.empty() || held.banners.empty()) {
    Task<Stocks> asking = ctx.Web().GetStocks();
    Stocks fetched = co_await ctx.Step(std::move(asking));
    ctx.State().stocks = std::move(fetched);
    ctx.State().Changed(SharedRecord::Promotions);
  }
  // Only the cache is filled here; the specials screen shows the pictures.
  PrefetchPromotionPictures(ctx.Web(), ctx.State().stocks);
}

Task<void> HomeScreen::ShowHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(true);
  // Not said before the orders are known.
  if (View* notice = noOrdersNotice.Get()) notice->SetActive(false);
  const ScreenContext ctx(*this);
  const Weak<HomeScreen> self = WeakAs(this);
  Task<Orders> asking = ctx.Web().GetHistory();
  Orders fetched = co_await ctx.Step(std::move(asking));
  AppState& state = ctx.State();
  state.orders = std::move(fetched);
  state.Changed(SharedRecord::History);
  HomeScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  if (RecyclingList* list = screen->historyList.Get()) list->RefillCellsFromEnd();
  if (View* notice = screen->noOrdersNotice.Get()) notice->SetActive(state.orders.orders.empty());
}

void HomeScreen::HideHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(false);
}

}  // namespace rorizar
