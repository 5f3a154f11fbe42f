#pragma once

#include <string>

#include "platform/ui/component_registry.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// The whole view tree as JSON, one entry per view in tree order: its path, whether it is active
// in the hierarchy and shown, its element kinds, text, enabled state, colour and rectangle (root
// coordinates, y upward), the handlers the layout bound to its events, and its controllers with
// each reference field and the path of the view it points to.
std::string DumpViewTree(const Scene& scene, const ComponentRegistry& registry);

}  // namespace rorizar
