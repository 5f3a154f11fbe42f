#include "home/home_screen.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "home/promotion_pictures.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

constexpr double kReadyPollSeconds = 0.01;

bool SignedIn(const ScreenContext& ctx) {
  const AppManager* manager = ctx.FindManager();
  if (manager == nullptr) return false;
  const auto& token = manager->userInfo.access_token;
  return token.has_value() && !token->empty();
}

int RowCount(std::size_t size) {
  return size > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(size);
}

}  // namespace

void HomeScreen::OnEnable() {
  // Spawned, not a routine: leaving the screen does not cancel a refresh already under way.
  Spawn(LoadHome());
}

Task<void> HomeScreen::LoadHome() {
  HideHistory();
  const ScreenContext ctx(*this);
  // `this` may be gone after any suspension: the steps get what they need now.
  const Weak<HomeScreen> self = WeakAs(this);
  // The token arrives with the sign-in; until then there is nothing to ask the service for.
  while (!(ctx.FindWeb() != nullptr && SignedIn(ctx))) {
    ctx.Check();
    SecondsWait poll = Seconds(kReadyPollSeconds);
    co_await poll;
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
  ReplyCallback onUser = [ctx, self](const std::string& reply) {
    AppManager* manager = ctx.FindManager();
    if (manager == nullptr) return;
    FromJsonOverwrite(reply, manager->userInfo);
    HomeScreen* screen = self.Get();
    if (screen == nullptr || !manager->userInfo.user) return;
    if (Label* label = screen->pointsCount.Get()) {
      label->text = FloatText(manager->userInfo.user->pointsCount);
    }
  };
  co_await ctx.Step(ctx.Web().GetUserDataWraper(std::move(onUser)));
}

Task<void> HomeScreen::RefreshMachines(ScreenContext ctx) {
  // The saved list, which the catalogue loads at start-up, stands in while the fresh one loads.
  auto fresh = std::make_shared<std::optional<std::string>>();
  ReplyCallback onMachines = [ctx, fresh](std::string& reply) {
    // A refused token reaches here too, after the sign-out cleared the store: its reply is no
    // machine list, and the cleared store must stay clear.
    if (ctx.FindManager() == nullptr || !SignedIn(ctx)) return;
    // Taken, not copied: a network's worth of machines is a big text.
    *fresh = std::move(reply);
  };
  co_await ctx.Step(ctx.Web().GetAllVodomatsWrapper(std::move(onMachines)));
  if (!*fresh) co_return;
  // Signed out while the list was decoded: the cleared store stays clear.
  std::function<bool()> stillSignedIn = [ctx] {
    return ctx.FindManager() != nullptr && SignedIn(ctx);
  };
  co_await ctx.Step(ctx.Catalogue().Refresh(std::move(**fresh), std::move(stillSignedIn)));
}

Task<void> HomeScreen::LoadPromotions(ScreenContext ctx) {
  const Stocks& held = ctx.Manager().stocks;
  if (held.articles.empty() || held.banners.empty()) {
    ReplyCallback onStocks = [ctx](const std::string& reply) {
      if (AppManager* m = ctx.FindManager()) m->stocks = FromJson<Stocks>(reply);
    };
    co_await ctx.Step(ctx.Web().GetStocksWrapper(std::move(onStocks)));
  }
  // Only the cache is filled here; the specials screen shows the pictures.
  PrefetchPromotionPictures(ctx.Web(), ctx.Manager().stocks);
}

Task<void> HomeScreen::ShowHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(true);
  const ScreenContext ctx(*this);
  WebHandler* web = ctx.FindWeb();
  if (web == nullptr) {
    platform().log.Error("ShowHistory: no backend client");
    co_return;
  }
  const Weak<HomeScreen> self = WeakAs(this);
  ReplyCallback onOrders = [ctx, self](const std::string& reply) {
    AppManager* manager = ctx.FindManager();
    if (manager == nullptr) return;
    manager->orders = FromJson<Orders>(reply);
    HomeScreen* screen = self.Get();
    if (screen == nullptr) return;
    if (RecyclingList* list = screen->historyList.Get()) {
      list->totalCount = RowCount(manager->orders.orders.size());
      list->RefillCellsFromEnd();
    }
  };
  co_await ctx.Step(web->GetHistoryWraper(std::move(onOrders)));
}

void HomeScreen::HideHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(false);
}

}  // namespace rorizar
