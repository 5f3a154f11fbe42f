#include "signin/pick_city_screen.hpp"

#include <string>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {

void PickCityScreen::OnEnable() {
  if (RecyclingList* list = lsr.Get(); list != nullptr && !list->Source()) {
    list->SetSource(CitiesList(ScreenContext(*this)));
  }
  // Spawned, not a routine: leaving the screen does not cancel a fetch already under way.
  Spawn(LoadCities());
}

Task<void> PickCityScreen::LoadCities() {
  const ScreenContext ctx(*this);
  const Weak<PickCityScreen> self = WeakAs(this);
  Task<Regions> asking = ctx.Web().GetRegions(ctx.State().regions);
  Regions cities = co_await ctx.Step(std::move(asking));
  AppState& state = ctx.State();
  state.regions = std::move(cities);
  state.Changed(SharedRecord::Cities);
  // The screen may have gone while the reply was on its way; the cities are kept regardless.
  PickCityScreen* screen = self.Get();
  if (screen == nullptr) co_return;
  if (RecyclingList* list = screen->lsr.Get()) list->RefillCells();
}

}  // namespace rorizar
