/*
 * Builds the list sources that screens attach to their lists. Each source holds its own copy of
 * the screen context and a small reader, which looks up the state or the catalogue again when it
 * runs and returns a pointer to the list kept there, or null when the lookup finds nothing. No
 * list is copied here, so a record replaced in the state shows through a source made earlier.
 */
#include "shell/state_lists.hpp"

#include <vector>

#include "backend/records.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/machine_selection.hpp"

namespace rorizar {
namespace {

// A list the state holds, chosen by `pick`.
template <class T, class Pick>
std::shared_ptr<const ListSource> StateList(const ScreenContext& ctx, Pick pick) {
  // Both captures are copies, since the reader runs after this call has returned and the caller's
  // context may be a temporary.
  return std::make_shared<ListReading<T>>([ctx, pick]() -> const std::vector<T>* {
    const AppState* state = ctx.FindState();
    // The address of the picked list is handed out, so `pick` must return a reference into the
    // state; this is why the lambdas below spell out `const auto&`, without which they would
    // return a copy.
    return state != nullptr ? &pick(*state) : nullptr;
  });
}

}  // namespace

std::shared_ptr<const ListSource> CitiesList(const ScreenContext& ctx) {
  return StateList<Region>(
      ctx, [](const AppState& s) -> const auto& { return s.regions.regions; });
}

std::shared_ptr<const ListSource> OrdersList(const ScreenContext& ctx) {
  return StateList<Order>(
      ctx, [](const AppState& s) -> const auto& { return s.orders.orders; });
}

std::shared_ptr<const ListSource> BannersList(const ScreenContext& ctx) {
  return StateList<Banner>(
      ctx, [](const AppState& s) -> const auto& { return s.stocks.banners; });
}

std::shared_ptr<const ListSource> ArticlesList(const ScreenContext& ctx) {
  return StateList<Articles>(
      ctx, [](const AppState& s) -> const auto& { return s.stocks.articles; });
}

std::shared_ptr<const ListSource> ListedMachines(const ScreenContext& ctx) {
  return std::make_shared<SelectionReading>([ctx]() -> const MachineSelection* {
    const AppState* state = ctx.FindState();
    return state != nullptr ? &state->currentVodomats : nullptr;
  });
}

std::shared_ptr<const ListSource> CatalogueMachines(const ScreenContext& ctx) {
  return std::make_shared<ListReading<Rorizar>>([ctx]() -> const std::vector<Rorizar>* {
    const MachineCatalogue* catalogue = ctx.FindCatalogue();
    return catalogue != nullptr ? &catalogue->Machines() : nullptr;
  });
}

}  // namespace rorizar
