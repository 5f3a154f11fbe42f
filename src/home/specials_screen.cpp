#include "home/specials_screen.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "home/promotion_pictures.hpp"
#include "platform/customer_texts.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

// Every row kind of the screen takes its index the same way.
void Deliver(View& row, int index) {
  std::vector<CellReceiver*> receivers;
  row.GetComponentsInChildren(receivers, true);
  for (CellReceiver* receiver : receivers) receiver->ScrollCellIndex(index);
}

}  // namespace

void SpecilasScreen::OnEnable() {
  // Spawned, not a routine: a fetch under way is not cancelled by leaving the screen.
  Spawn(LoadSpecials());
}

Task<void> SpecilasScreen::LoadSpecials() {
  const ScreenContext ctx(*this);
  const Weak<SpecilasScreen> self = WeakAs(this);
  ConditionWait ready = ctx.UntilReady();
  co_await ready;
  ctx.Check();
  SpecilasScreen* screen = self.Get();
  if (screen == nullptr || !screen->ActiveAndEnabled()) co_return;

  const Stocks& held = ctx.Manager().stocks;
  if (held.articles.empty() || held.banners.empty()) {
    Task<Stocks> asking = ctx.Web().GetStocks();
    Stocks fetched = co_await ctx.Step(std::move(asking));
    // Reversed here only: promotions fetched by the home screen or a city choice keep the
    // order the service sent.
    std::reverse(fetched.articles.begin(), fetched.articles.end());
    ctx.Manager().stocks = std::move(fetched);
    screen = self.Get();
    if (screen == nullptr) co_return;
  }

  AppManager& manager = ctx.Manager();
  PrefetchPromotionPictures(ctx.Web(), manager.stocks);
  screen->BuildBanners(manager);
  screen->BuildArticles(manager);
  screen->ShowCity(manager);
}

void SpecilasScreen::BuildBanners(const AppManager& manager) {
  View* parent = bannerParent.Get();
  if (parent == nullptr || !bannerTemplate) {
    platform().log.Error("SpecilasScreen: no banner container or banner template");
    return;
  }
  ClearChildren(*parent);
  const std::size_t count = manager.stocks.banners.size();
  // Side by side, in list order, as one strip.
  float x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    View& banner = Instantiate(*bannerTemplate, *parent);
    banner.SetLocalPosition({x, banner.localPosition().y});
    x += banner.size().x + kRowGap;
    Deliver(banner, static_cast<int>(i));
  }
}

void SpecilasScreen::BuildArticles(const AppManager& manager) {
  View* parent = articleParent.Get();
  if (parent == nullptr || !articleTemplate) {
    platform().log.Error("SpecilasScreen: no article container or article template");
    return;
  }
  ClearChildren(*parent);
  const std::size_t count = manager.stocks.articles.size();
  // One under the other from the top of the container, in list order (y grows upward).
  float top = parent->size().y;
  for (std::size_t i = 0; i < count; ++i) {
    View& article = Instantiate(*articleTemplate, *parent);
    top -= article.size().y;
    article.SetLocalPosition({article.localPosition().x, top});
    top -= kRowGap;
    Deliver(article, static_cast<int>(i));
  }
}

void SpecilasScreen::ShowCity(const AppManager& manager) {
  Label* label = region.Get();
  if (label == nullptr) return;
  const User* user = manager.userInfo.user ? &*manager.userInfo.user : nullptr;
  const Region* city = user != nullptr && user->region ? &*user->region : nullptr;
  if (city != nullptr && city->name && !city->name->empty() && city->tid != 0) {
    label->text = *city->name;
  } else {
    label->text = Text(TextId::ChooseCity, platform().localisation);
  }
}

}  // namespace rorizar
