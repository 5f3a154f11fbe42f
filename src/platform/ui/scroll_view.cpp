/*
 * Measures how far the active children reach past the viewport and shifts the children by at most
 * that much, keeping no scroll offset: their positions are the scroll state.
 */
#include "platform/ui/scroll_view.hpp"

#include <algorithm>
#include <limits>

#include "platform/ui/view.hpp"

namespace rorizar {

ScrollView::Overflow ScrollView::Extent() const {
  Overflow o;
  const Vec2 size = view().size();
  float minX = std::numeric_limits<float>::max();
  float minY = minX;
  float maxX = std::numeric_limits<float>::lowest();
  float maxY = maxX;
  bool any = false;
  for (const auto& child : view().children()) {
    if (child->Destroyed() || !child->activeSelf()) continue;
    any = true;
    const Vec2 p = child->localPosition();
    const Vec2 s = child->size();
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x + s.x);
    maxY = std::max(maxY, p.y + s.y);
  }
  if (!any) return o;
  // Positions start at the viewport's lower-left corner: with height 100 and one child at y -30,
  // 80 tall, below is 30 and above is 0.
  o.below = std::max(0.0f, -minY);
  o.above = std::max(0.0f, maxY - size.y);
  o.left = std::max(0.0f, -minX);
  o.right = std::max(0.0f, maxX - size.x);
  return o;
}

Vec2 ScrollView::ScrollBy(Vec2 delta) {
  const Overflow o = Extent();
  // Content moves up by at most what hangs below, down by at most what sticks out above.
  const float dy = vertical ? std::clamp(delta.y, -o.above, o.below) : 0.0f;
  const float dx = horizontal ? std::clamp(delta.x, -o.right, o.left) : 0.0f;
  if (dx == 0 && dy == 0) return {};
  // Inactive children move too, though Extent skips them, so they keep their place among the
  // others.
  for (const auto& child : view().children()) {
    if (child->Destroyed()) continue;
    child->SetLocalPosition(child->localPosition() + Vec2{dx, dy});
  }
  return {dx, dy};
}

}  // namespace rorizar
