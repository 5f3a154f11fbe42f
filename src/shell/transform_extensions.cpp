/*
 * Forwards to the namespace's free ClearChildren, qualified so that the member does not call
 * itself.
 */
#include "shell/transform_extensions.hpp"

namespace rorizar {

View& TransformExtensions::ClearChildren(View& parent) {
  return rorizar::ClearChildren(parent);
}

}  // namespace rorizar
