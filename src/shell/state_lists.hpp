#pragma once

#include <memory>

#include "platform/ui/list_source.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

// The app's shared lists as sources for the lists and rows that show them. Each reads the list
// as it is at every ask, through the context, so a source outlives nothing: once the scene is
// going it is empty.
std::shared_ptr<const ListSource> CitiesList(const ScreenContext& ctx);
std::shared_ptr<const ListSource> OrdersList(const ScreenContext& ctx);
std::shared_ptr<const ListSource> BannersList(const ScreenContext& ctx);
std::shared_ptr<const ListSource> ArticlesList(const ScreenContext& ctx);
// The machines the addresses screen lists (a selection of the catalogue's or a near list).
std::shared_ptr<const ListSource> ListedMachines(const ScreenContext& ctx);
// Every machine the catalogue holds.
std::shared_ptr<const ListSource> CatalogueMachines(const ScreenContext& ctx);

}  // namespace rorizar
