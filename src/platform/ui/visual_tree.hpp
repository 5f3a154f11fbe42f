#pragma once

#include <functional>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// How the renderer, the pointer and the automation see the view tree: which views are drawn,
// where, how opaque, and what is under a point. One set of rules serves all three, so that what
// a script can tap is exactly what a person could see and touch.
//
// Rectangles here are in root coordinates (layout units, y upward, origin at the bottom-left of
// the screen), like View::RectInRoot.

// The roots in drawing order: screens, then overlays, each group ordered by its canvas's sort
// order (stable), so that the pop-up stays above every screen.
std::vector<View*> RootsInDrawOrder(const Scene& scene);

// The phone screen in layout units; nothing outside it is seen or touched.
inline constexpr float kLayoutWidth = 390;
inline constexpr float kLayoutHeight = 844;

// What the walk knows about a view as it reaches it.
struct VisualState {
  Rect rect;             // the view's rectangle in root coordinates
  float alpha = 1;       // product of the fade groups above and on the view
  Rect clip;             // the area the view may draw into (lists and scroll views clip)
  bool raycasts = true;  // false under a fade group that lets taps through
  int depth = 0;
};

// A walk over the views that may be drawn, in drawing order. `enter(view, state)` returns whether
// to descend into the view's children; `leave(view, state)` runs after them. Inactive views and
// everything under a disabled canvas are skipped with their subtrees. Fully transparent views are
// reported with alpha 0 (they still catch taps), and views outside their clip are reported too,
// since their children may lie inside it: callers test the rectangle against the clip.
using VisualEnter = std::function<bool(View& view, const VisualState& state)>;
using VisualLeave = std::function<void(View& view, const VisualState& state)>;
void WalkVisualTree(const Scene& scene, const VisualEnter& enter, const VisualLeave& leave = {});

// True when `view` is drawn: active in the hierarchy, under no disabled canvas, not entirely
// clipped away, and not fully transparent.
bool ShownOnScreen(const View& view);

// The view's rectangle cut to every clipping area above it; empty width when clipped away.
Rect VisibleRect(const View& view);

// The result of a tap at a point: the topmost view that catches taps there, and the element that
// takes the tap (the nearest button, toggle or text field at or above it), if any.
struct HitResult {
  View* hit = nullptr;
  View* handler = nullptr;
  View* scroller = nullptr;  // the nearest list or scroll view at or above the hit view
};
HitResult HitTest(const Scene& scene, Vec2 point);

// Whether a view takes taps itself (button, toggle, text field).
bool TakesTaps(const View& view);
// Whether a view scrolls and clips its children (a recycling list or a scroll view).
bool Scrolls(const View& view);

Rect Intersect(const Rect& a, const Rect& b);

}  // namespace rorizar
