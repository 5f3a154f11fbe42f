#pragma once

#include <string>
#include <string_view>

#include "platform/ui/component_registry.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// How scripts name views, so that they survive layout changes:
//   "Root/child/grandchild"   from a screen or overlay root down;
//   "@Controller.field"       the view a controller's reference field points to
//                             ("@LoginScreen.inputField", "@AppManager.screens[2]");
//   "@Controller.Method"      the view whose event the layout binds to that handler
//                             ("@HomeScreen.ShowHistory", "@BottomBar.Specials").
// Where several views qualify, the topmost one a tap reaches is preferred, else the topmost shown
// one, else the first in tree order.
struct ViewLookup {
  View* view = nullptr;
  std::string error;  // why nothing was found, for the failure line
};
ViewLookup FindViewByPath(const Scene& scene, const ComponentRegistry& registry,
                          std::string_view path);

// The topmost shown view whose label or text field shows exactly `text`.
View* FindShownText(const Scene& scene, std::string_view text);

// The text a view shows (its label's, else its text field's); nothing when it shows none.
const std::string* ShownText(const View& view);

}  // namespace rorizar
