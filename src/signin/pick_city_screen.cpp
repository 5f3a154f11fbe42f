#include "signin/pick_city_screen.hpp"

#include <string>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {

void PickCityScreen::OnEnable() {
  // Spawned, not a routine: leaving the screen does not cancel a fetch already under way.
  Spawn(LoadCities());
}

Task<void> PickCityScreen::LoadCities() {
  const Weak<PickCityScreen> self = WeakAs(this);
  co_await Until(
      [] { return AppManager::Instance() != nullptr && WebHandler::Instance() != nullptr; });
  // Named before the await: g++ 12 destroys a capturing lambda written inside a co_await
  // expression twice.
  auto showCities = [self](const std::string& reply) {
    AppManager* manager = AppManager::Instance();
    if (manager == nullptr) return;
    FromJsonOverwrite(reply, manager->regions);
    // The screen may have gone while the reply was on its way; the cities are kept regardless.
    PickCityScreen* screen = self.Get();
    if (screen == nullptr) return;
    if (RecyclingList* list = screen->lsr.Get()) {
      list->totalCount = static_cast<int>(manager->regions.regions.size());
      list->RefillCells();
    }
  };
  Task<void> fetching = WebHandler::Instance()->GetRegionsWrapper(std::move(showCities));
  co_await fetching;
}

}  // namespace rorizar
