#include "signin/city_row.hpp"

#include <string>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "shell/app_manager.hpp"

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
  AppManager* manager = AppManager::Instance();
  const Region* city = manager != nullptr ? CityAt(*manager, index) : nullptr;
  if (Label* label = cityName.Get()) label->text = city != nullptr ? city->name.value_or("") : "";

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
  AppManager* manager = AppManager::Instance();
  WebHandler* web = WebHandler::Instance();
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
  // From here on the row may be reused or destroyed: only the manager, which lives for the whole
  // run, is reached, and always through its instance.
  co_await web->UpdateUserWrapper(
      [](const std::string& reply) {
        if (AppManager* m = AppManager::Instance()) FromJsonOverwrite(reply, m->userInfo);
      },
      ToJson(*manager->userInfo.user));
  web = WebHandler::Instance();
  if (web == nullptr) co_return;
  co_await web->GetStocksWrapper([](const std::string& reply) {
    if (AppManager* m = AppManager::Instance()) m->stocks = FromJson<Stocks>(reply);
  });
  if (AppManager* m = AppManager::Instance()) m->BackButton();
}

}  // namespace rorizar
