/*
 * Overrides the laid-out local position with (0, 0) when Start runs.
 */
#include "shell/reset_position_on_start.hpp"

#include "platform/ui/view.hpp"

namespace rorizar {

void ResetPositionOnStart::Start() {
  view().SetLocalPosition({0, 0});
}

}  // namespace rorizar
