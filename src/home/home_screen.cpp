#include "home/home_screen.hpp"

#include <limits>
#include <string>
#include <utility>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "home/promotion_pictures.hpp"
#include "platform/date_time.hpp"
#include "platform/number_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {
namespace {

constexpr const char* kAllVodomatsKey = "allVodomats";
constexpr const char* kSavedTimeKey = "savedTime";
constexpr double kReadyPollSeconds = 0.01;

bool SignedIn() {
  const AppManager* manager = AppManager::Instance();
  if (manager == nullptr) return false;
  const auto& token = manager->userInfo.access_token;
  return token.has_value() && !token->empty();
}

bool ReadyToLoad() {
  return WebHandler::Instance() != nullptr && SignedIn();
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
  const Weak<HomeScreen> self = WeakAs(this);
  Log& log = platform().log;
  KeyValueStore& store = platform().store;
  WallClock& wallClock = platform().wallClock;

  // The token arrives with the sign-in; until then there is nothing to ask the service for.
  while (!ReadyToLoad()) {
    SecondsWait poll = Seconds(kReadyPollSeconds);
    co_await poll;
  }

  ReplyCallback onUser = [self](const std::string& reply) {
    AppManager* manager = AppManager::Instance();
    if (manager == nullptr) return;
    FromJsonOverwrite(reply, manager->userInfo);
    HomeScreen* screen = self.Get();
    if (screen == nullptr || !manager->userInfo.user) return;
    if (Label* label = screen->pointsCount.Get()) {
      label->text = FloatText(manager->userInfo.user->pointsCount);
    }
  };
  Task<void> user = WebHandler::Instance()->GetUserDataWraper(std::move(onUser));
  co_await user;
  // A refused token signs the customer out while the call completes; every further request
  // would be refused too and sign out, with its message, once more.
  if (!SignedIn()) co_return;

  // The saved list stands in while the fresh one loads. A damaged saved list is not a reason to
  // stop here: the fetch below replaces it in the store.
  if (AppManager* manager = AppManager::Instance()) {
    if (const auto saved = store.GetString(kAllVodomatsKey)) {
      try {
        manager->allVodomats = FromJson<Vodomats>(*saved);
      } catch (const JsonError& e) {
        log.Error(std::string("The stored machine list cannot be read: ") + e.what());
      }
    }
  }

  WebHandler* web = WebHandler::Instance();
  if (web == nullptr) co_return;
  bool received = false;
  // The flag lives in this frame, which stays suspended below until the callback has run.
  ReplyCallback onMachines = [&received](const std::string& reply) {
    AppManager* manager = AppManager::Instance();
    if (manager == nullptr) return;
    // A refused token reaches here too, after the sign-out cleared the store: its reply is no
    // machine list, and the cleared store must stay clear.
    if (!SignedIn()) return;
    manager->allVodomats = FromJson<Vodomats>(reply);
    received = true;
  };
  Task<void> machines = web->GetAllVodomatsWrapper(std::move(onMachines));
  co_await machines;
  if (received) {
    // A network's worth of machines takes most of a frame to decode and as much again to write
    // out, so the writing waits for the next frame rather than making one frame twice as long.
    NextFrameWait next = NextFrame();
    co_await next;
    AppManager* manager = AppManager::Instance();
    if (manager != nullptr && SignedIn()) {
      store.PutString(kAllVodomatsKey, ToJson(manager->allVodomats));
      store.SetString(kSavedTimeKey, GeneralDateTimeText(LocalNow(wallClock)));
      // Written through at once, the list being what a customer without a network will see;
      // in the background, since a network's worth of machines takes the disk a while.
      if (!store.FlushSoon()) log.Error("The machine list could not be written to the store");
    }
  }
  if (!SignedIn()) co_return;

  AppManager* manager = AppManager::Instance();
  web = WebHandler::Instance();
  if (manager == nullptr || web == nullptr) co_return;
  if (manager->stocks.articles.empty() || manager->stocks.banners.empty()) {
    ReplyCallback onStocks = [](const std::string& reply) {
      if (AppManager* m = AppManager::Instance()) m->stocks = FromJson<Stocks>(reply);
    };
    Task<void> stocks = web->GetStocksWrapper(std::move(onStocks));
    co_await stocks;
    manager = AppManager::Instance();
    web = WebHandler::Instance();
    if (manager == nullptr || web == nullptr) co_return;
  }

  // Only the cache is filled here; the specials screen shows the pictures.
  PrefetchPromotionPictures(*web, manager->stocks);
}

Task<void> HomeScreen::ShowHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(true);
  WebHandler* web = WebHandler::Instance();
  if (web == nullptr) {
    platform().log.Error("ShowHistory: no backend client");
    co_return;
  }
  const Weak<HomeScreen> self = WeakAs(this);
  ReplyCallback onOrders = [self](const std::string& reply) {
    AppManager* manager = AppManager::Instance();
    if (manager == nullptr) return;
    manager->orders = FromJson<Orders>(reply);
    HomeScreen* screen = self.Get();
    if (screen == nullptr) return;
    if (RecyclingList* list = screen->historyList.Get()) {
      list->totalCount = RowCount(manager->orders.orders.size());
      list->RefillCellsFromEnd();
    }
  };
  Task<void> history = web->GetHistoryWraper(std::move(onOrders));
  co_await history;
}

void HomeScreen::HideHistory() {
  if (View* panel = historyPopUp.Get()) panel->SetActive(false);
}

}  // namespace rorizar
