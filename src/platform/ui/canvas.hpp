#pragma once

#include "platform/ui/component.hpp"

namespace rorizar {

// Gates the drawing and the taps of a screen or overlay subtree.
class Canvas final : public Component {
  RORIZAR_COMPONENT(Canvas)
 public:
  bool enabled = true;
  int sortOrder = 0;
};

}  // namespace rorizar
