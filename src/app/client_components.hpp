#pragma once

#include "platform/ui/component_registry.hpp"

namespace rorizar {

// Every component kind the layout may name: the toolkit's elements and every controller of the
// client. The one place that knows every subsystem.
const ComponentRegistry& ClientComponents();

}  // namespace rorizar
