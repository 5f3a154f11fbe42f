#include "signin/city_row.hpp"

#include <string>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

const Region* CityAt(const AppManager& manager, std::int32_t index) {
  const auto& cities = manager.regions.regions;
  if (index < 0 || static_cast<std::size_t>(index) >= cities.size()) return nullptr;
  return &cities[static_cast<std::size_t>(index)];
}

}  // namespace

void CityRow::ScrollCellIndex(int cellIndex) {
  index = cellIndex;
  AppManager* manager = ScreenContext(*this).FindManager();
  const Region* city = manager != nullptr ? CityAt(*manager, index) : nullptr;
  const User* user =
      manager != nullptr && manager->userInfo.user ? &*manager->userInfo.user : nullptr;
  // A reused row is marked afresh, so the mark follows the city and not the row.
  const bool current =
      city != nullptr && user != nullptr && user->region && user->region->tid == city->tid;
  if (Label* label = cityName.Get()) {
    label->text = city != nullptr ? city->name.value_or("") : "";
    label->bold = current;
  }
  if (View* mark = currentMark.Get()) mark->SetActive(current);

  if (button.Get() == nullptr) {
    if (auto* own = view().GetComponent<Button>()) button = own->WeakAs(own);
  }
  // Once per row: a reused row must not pick up a second action, which would choose twice.
  if (!listenerAdded) {
    if (Button* b = button.Get()) {
      const Weak<CityRow> self = WeakAs(this);
      b->onClick.AddListener([self] {
        if (CityRow* row = self.Get()) Spawn(row->ChooseCity());
      });
      listenerAdded = true;
    }
  }
}

Task<void> CityRow::ChooseCity() {
  const ScreenContext ctx(*this);
  AppManager* manager = ctx.FindManager();
  WebHandler* web = ctx.FindWeb();
  if (manager == nullptr || web == nullptr) {
    platform().log.Error("ChooseCity: the manager or the backend client is missing");
    co_return;
  }
  const Region* city = CityAt(*manager, index);
  if (city == nullptr) {
    platform().log.Error("ChooseCity: no city at index " + std::to_string(index));
    co_return;
  }
  if (!manager->userInfo.user) manager->userInfo.user = User{};
  manager->userInfo.user->region = *city;
  // From here on the row may be reused or destroyed: only the context, never the row, is
  // reached.
  Task<UserInfo> updating = web->UpdateUser(*manager->userInfo.user, manager->userInfo);
  UserInfo updated = co_await ctx.Step(std::move(updating));
  ctx.Manager().userInfo = std::move(updated);
  Task<Stocks> asking = ctx.Web().GetStocks();
  Stocks promotions = co_await ctx.Step(std::move(asking));
  ctx.Manager().stocks = std::move(promotions);
  ctx.Manager().BackButton();
}

}  // namespace rorizar
