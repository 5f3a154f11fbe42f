#include "signin/city_row.hpp"

#include <string>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
void CityRow::ScrollCellIndex(int cellIndex) {
  index = cellIndex;
  const AppState* state = ScreenContext(*this).FindState();
  const Region* city = CellEntry<Region>(index);
  const User* user = state != nullptr && state->userInfo.user ? &*state->userInfo.user : nullptr;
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
  AppState& state = ctx.State();
  const Region* city = CellEntry<Region>(index);
  if (city == nullptr) {
    platform().log.Error("ChooseCity: no city at index " + std::to_string(index));
    co_return;
  }
  if (!state.userInfo.user) state.userInfo.user = User{};
  state.userInfo.user->region = *city;
  // From here on the row may be reused or destroyed: only the context, never the row, is
  // reached.
  Task<UserInfo> updating = ctx.Web().UpdateUser(*state.userInfo.user, state.userInfo);
  UserInfo updated = co_await ctx.Step(std::move(updating));
  ctx.State().userInfo = std::move(updated);
  ctx.State().Changed(SharedRecord::Customer);
  Task<Stocks> asking = ctx.Web().GetStocks();
  Stocks promotions = co_await ctx.Step(std::move(asking));
  ctx.State().stocks = std::move(promotions);
  ctx.State().Changed(SharedRecord::Promotions);
  ctx.Manager().BackButton();
}

}  // namespace rorizar
