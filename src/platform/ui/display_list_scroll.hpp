#pragma once

#include <optional>
#include <vector>

#include "platform/ui/display_list.hpp"

namespace rorizar {

// Where a picture lands in device pixels: drawn pictures snap to whole pixels, so two steps whose
// snapped boxes differ by a whole offset draw the same pixels, moved.
struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};
PixelBox SnappedBox(const Rect& rect);

// A frame that differs from the last one only in that a map's content moved by a whole number of
// pixels, as while a finger drags it: the pixels of the content still in view can be moved on the
// surface, and only what they do not give drawn. `kept` takes the last frame's pixels from `kept`
// moved back by (dx, dy); `redraw` is what is drawn afresh afterwards: the strips the pan
// uncovered, and wherever something that stays put (the attribution, buttons over the map) lay in
// the last frame or lies in this one.
struct ListScroll {
  int dx = 0;
  int dy = 0;
  PixelBox kept;
  std::vector<Rect> redraw;
};

// The scroll that turns the drawing of `before` into that of `after`, or none when the change is
// anything else (then the frame is drawn as it always was). It is found only when every moving
// step that reaches the kept pixels is the same picture moved by the same offset, in the same
// order, and what lies under the map is a plain fill, so that moving the old pixels gives exactly
// what drawing afresh would. `margin`: how far steps other than pictures may reach past their
// rectangle (outlines, antialiased edges).
std::optional<ListScroll> FindScroll(const std::vector<DrawOp>& before,
                                     const std::vector<DrawOp>& after, const Rect& surface,
                                     float margin);

}  // namespace rorizar
