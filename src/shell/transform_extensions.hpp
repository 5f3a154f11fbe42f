#pragma once

#include "platform/ui/view.hpp"

namespace rorizar {

struct TransformExtensions {
  // Destroys every child of `parent` before a list is rebuilt, and returns `parent`.
  static View& ClearChildren(View& parent);
};

}  // namespace rorizar
