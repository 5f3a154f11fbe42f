#pragma once

#include "platform/ui/component.hpp"
#include "platform/ui/geometry.hpp"

namespace rorizar {

// A viewport over its children: it clips them to its rectangle and lets the customer drag or
// wheel them into view when they reach beyond it. Its children keep the positions their screen
// gave them; a scroll moves them all by the same amount, only as far as needed to bring the first
// or last of them to the viewport's edge. Screens that rebuild the children place them anew.
class ScrollView final : public Component {
  RORIZAR_COMPONENT(ScrollView)
 public:
  bool vertical = true;
  bool horizontal = false;

  // Moves the children by `delta` (layout units; positive y brings later, lower content up),
  // clamped to what reaches beyond the viewport. Returns the movement made.
  Vec2 ScrollBy(Vec2 delta);
  // How far the children reach beyond the viewport on each side (never negative).
  struct Overflow {
    float above = 0, below = 0, left = 0, right = 0;
  };
  Overflow Extent() const;
};

}  // namespace rorizar
