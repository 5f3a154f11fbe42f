#include "home/home_screen.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "backend/json.hpp"
#include "backend/store_keys.hpp"
#include "backend/web_handler.hpp"
#include "home/promotion_pictures.hpp"
#include "platform/background_work.hpp"
#include "platform/date_time.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"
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

// A machine list on its way between a reply or the store and the manager. The background work
// shares it rather than borrowing from the task, which may be gone before the work is done.
struct MachineList {
  std::string text;
  Vodomats list;
  std::string written;
  bool received = false;
};

// What is left of a list (the one it replaced, after a swap) is freed by the worker: a network's
// worth of machines takes a while to free, too.
void FreeInBackground(BackgroundWork& background, std::shared_ptr<MachineList> done) {
  background.Run([done = std::move(done)] {}, {});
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
  Platform& services = platform();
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
  co_await ctx.Step(RefreshMachines(ctx, services));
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

Task<void> HomeScreen::RefreshMachines(ScreenContext ctx, Platform& services) {
  Log& log = services.log;
  KeyValueStore& store = services.store;
  WallClock& wallClock = services.wallClock;
  BackgroundWork& background = services.background;
  // The saved list stands in while the fresh one loads. A damaged saved list is not a reason to
  // stop here: the fetch below replaces it in the store.
  if (auto saved = store.GetString(StoreKey::kAllVodomats)) {
    auto held = std::make_shared<MachineList>();
    held->text = std::move(*saved);
    std::function<void()> decode = [held] { held->list = FromJson<Vodomats>(held->text); };
    bool read = false;
    try {
      co_await ctx.Step(InBackground(background, std::move(decode)));
      read = true;
    } catch (const JsonError& e) {
      log.Error(std::string("The stored machine list cannot be read: ") + e.what());
    }
    if (read) {
      std::swap(ctx.Manager().allVodomats, held->list);
      FreeInBackground(background, std::move(held));
    }
  }

  auto fresh = std::make_shared<MachineList>();
  ReplyCallback onMachines = [ctx, fresh](const std::string& reply) {
    // A refused token reaches here too, after the sign-out cleared the store: its reply is no
    // machine list, and the cleared store must stay clear.
    if (ctx.FindManager() == nullptr || !SignedIn(ctx)) return;
    fresh->text = reply;
    fresh->received = true;
  };
  co_await ctx.Step(ctx.Web().GetAllVodomatsWrapper(std::move(onMachines)));
  if (!fresh->received) co_return;
  // A network's worth of machines takes several frames to decode and as many again to write out
  // for the store: both are done off the UI thread, so that nothing the customer sees stalls.
  std::function<void()> decodeAndWrite = [fresh] {
    fresh->list = FromJson<Vodomats>(fresh->text);
    fresh->text = std::string();
    fresh->written = ToJson(fresh->list);
  };
  co_await ctx.Step(InBackground(background, std::move(decodeAndWrite)));
  AppManager* manager = ctx.FindManager();
  // Signed out while the list was decoded: the cleared store stays clear.
  if (manager == nullptr || !SignedIn(ctx)) co_return;
  std::swap(manager->allVodomats, fresh->list);
  store.PutString(StoreKey::kAllVodomats, std::move(fresh->written));
  store.SetString(StoreKey::kSavedTime, GeneralDateTimeText(LocalNow(wallClock)));
  // Written through at once, the list being what a customer without a network will see; in the
  // background, since a network's worth of machines takes the disk a while.
  if (!store.FlushSoon()) log.Error("The machine list could not be written to the store");
  FreeInBackground(background, std::move(fresh));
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
  // Not said before the orders are known.
  if (View* notice = noOrdersNotice.Get()) notice->SetActive(false);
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
    if (View* notice = screen->noOrdersNotice.Get()) {
      notice->SetActive(manager->orders.orders.empty());
    }
  };
  co_await ctx.Step(web->GetHistoryWraper(std::move(onOrders)));
}

void HomeScreen::HideHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(false);
}

}  // namespace rorizar
