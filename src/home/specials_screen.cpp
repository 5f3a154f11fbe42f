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
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {
namespace {

// Every row kind of the screen takes its source and index the same way.
void Deliver(View& row, int index, const std::shared_ptr<const ListSource>& source) {
  std::vector<CellReceiver*> receivers;
  row.GetComponentsInChildren(receivers, true);
  for (CellReceiver* receiver : receivers) {
    receiver->ShowFrom(source);
    receiver->ScrollCellIndex(index);
  }
}

}  // namespace

void SpecilasScreen::OnEnable() {
  // Spawned, not a routine: a fetch under way is not cancelled by leaving the screen.
  Spawn(LoadSpecials());
}

Task<void> SpecilasScreen::LoadSpecials() {
  const ScreenContext ctx(*this);
  const Weak<SpecilasScreen> self = WeakAs(this);
  // The screen fills in the frame after it shows, so that a screen switched away from in the
  // same frame builds nothing.
  co_await NextFrame();
  ctx.Check();
  SpecilasScreen* screen = self.Get();
  if (screen == nullptr || !screen->ActiveAndEnabled()) co_return;

  const Stocks& held = ctx.State().stocks;
  if (held.articles.empty() || held.banners.empty()) {
    Task<Stocks> asking = ctx.Web().GetStocks();
    Stocks fetched = co_await ctx.Step(std::move(asking));
    // Reversed here only: promotions fetched by the home screen or a city choice keep the
    // order the service sent.
    std::reverse(fetched.articles.begin(), fetched.articles.end());
    ctx.State().stocks = std::move(fetched);
    ctx.State().Changed(SharedRecord::Promotions);
    screen = self.Get();
    if (screen == nullptr) co_return;
  }

  const AppState& state = ctx.State();
  PrefetchPromotionPictures(ctx.Web(), state.stocks);
  screen->BuildBanners(state);
  screen->BuildArticles(state);
  screen->ShowCity(state);
}

void SpecilasScreen::BuildBanners(const AppState& state) {
  View* parent = bannerParent.Get();
  if (parent == nullptr || !bannerTemplate) {
    platform().log.Error("SpecilasScreen: no banner container or banner template");
    return;
  }
  ClearChildren(*parent);
  const std::size_t count = state.stocks.banners.size();
  const auto source = BannersList(ScreenContext(*this));
  // Side by side, in list order, as one strip.
  float x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    View& banner = Instantiate(*bannerTemplate, *parent);
    banner.SetLocalPosition({x, banner.localPosition().y});
    x += banner.size().x + kRowGap;
    Deliver(banner, static_cast<int>(i), source);
  }
}

void SpecilasScreen::BuildArticles(const AppState& state) {
  View* parent = articleParent.Get();
  if (parent == nullptr || !articleTemplate) {
    platform().log.Error("SpecilasScreen: no article container or article template");
    return;
  }
  ClearChildren(*parent);
  const std::size_t count = state.stocks.articles.size();
  const auto source = ArticlesList(ScreenContext(*this));
  // One under the other from the top of the container, in list order (y grows upward).
  float top = parent->size().y;
  for (std::size_t i = 0; i < count; ++i) {
    View& article = Instantiate(*articleTemplate, *parent);
    top -= article.size().y;
    article.SetLocalPosition({article.localPosition().x, top});
    top -= kRowGap;
    Deliver(article, static_cast<int>(i), source);
  }
}

void SpecilasScreen::ShowCity(const AppState& state) {
  Label* label = region.Get();
  if (label == nullptr) return;
  const User* user = state.userInfo.user ? &*state.userInfo.user : nullptr;
  const Region* city = user != nullptr && user->region ? &*user->region : nullptr;
  if (city != nullptr && city->name && !city->name->empty() && city->tid != 0) {
    label->text = *city->name;
  } else {
    label->text = Text(TextId::ChooseCity, platform().localisation);
  }
}

}  // namespace rorizar
