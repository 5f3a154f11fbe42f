/*
 * Works out what is drawn, where, and what a tap hits. Going down, Walk builds each view's state
 * from its parent's: offsets add up, alphas multiply, clips intersect. HitTest keeps the last view
 * that matches, since later views are drawn over earlier ones. ShownOnScreen and VisibleRect start
 * from a single view instead and climb to its root, applying clips on the way and, for the former,
 * canvases and fades.
 */
#include "platform/ui/visual_tree.hpp"

#include <algorithm>

#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"

namespace rorizar {

namespace {

constexpr Rect kScreen{0, 0, kLayoutWidth, kLayoutHeight};

bool CanvasDisabled(const View& view) {
  const Canvas* canvas = view.GetComponent<Canvas>();
  return canvas != nullptr && !canvas->enabled;
}

bool Empty(const Rect& r) {
  // Negated comparisons make a NaN size count as empty too.
  return !(r.width > 0) || !(r.height > 0);
}

// Graphics catch taps as a person expects: a picture or a panel in front of a button hides it,
// text alone does not.
bool CatchesTaps(const View& view) {
  for (const auto& c : view.components()) {
    if (c->Destroyed()) continue;
    if (dynamic_cast<const Image*>(c.get()) != nullptr ||
        dynamic_cast<const RawImage*>(c.get()) != nullptr ||
        dynamic_cast<const Button*>(c.get()) != nullptr ||
        dynamic_cast<const Toggle*>(c.get()) != nullptr ||
        dynamic_cast<const TextInput*>(c.get()) != nullptr ||
        dynamic_cast<const RecyclingList*>(c.get()) != nullptr ||
        dynamic_cast<const ScrollView*>(c.get()) != nullptr) {
      return true;
    }
  }
  return false;
}

void Walk(View& view, const VisualState& parent, const VisualEnter& enter,
          const VisualLeave& leave) {
  if (!view.activeSelf() || view.Destroyed() || CanvasDisabled(view)) return;
  VisualState state;
  const Vec2 p = view.localPosition();
  const Vec2 s = view.size();
  state.rect = Rect{parent.rect.x + p.x, parent.rect.y + p.y, s.x, s.y};
  state.alpha = parent.alpha;
  state.clip = parent.clip;
  state.raycasts = parent.raycasts;
  state.depth = parent.depth + 1;
  if (const FadeGroup* fade = view.GetComponent<FadeGroup>()) {
    // Nested groups multiply: 0.5 inside 0.5 yields 0.25.
    state.alpha *= std::clamp(fade->alpha, 0.0f, 1.0f);
    // Once false it stays false below: a nested group that blocks raycasts does not turn them back
    // on.
    if (!fade->blocksRaycasts) state.raycasts = false;
  }
  if (!enter(view, state)) return;
  // Only the children get the narrower clip; the scrolling view itself is bounded by what lies
  // above it.
  VisualState inner = state;
  if (Scrolls(view)) inner.clip = Intersect(state.clip, state.rect);
  // By index: an enter hook that adds children (none does today) cannot invalidate the loop.
  for (std::size_t i = 0; i < view.children().size(); ++i) {
    Walk(*view.children()[i], inner, enter, leave);
  }
  if (leave) leave(view, state);
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that merely touch count as apart: spans 0 to 10 and 10 to 20 give width 0. Without
  // this test, a gap between them would give a negative size.
  if (x1 <= x0 || y1 <= y0) return Rect{x0, y0, 0, 0};
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<View*> RootsInDrawOrder(const Scene& scene) {
  auto order = [](std::vector<View*> roots) {
    // Roots without a canvas sort as 0, and equal orders keep the sequence the scene gave.
    std::stable_sort(roots.begin(), roots.end(), [](const View* a, const View* b) {
      const Canvas* ca = a->GetComponent<Canvas>();
      const Canvas* cb = b->GetComponent<Canvas>();
      return (ca != nullptr ? ca->sortOrder : 0) < (cb != nullptr ? cb->sortOrder : 0);
    });
    return roots;
  };
  std::vector<View*> out = order(scene.Screens());
  for (View* v : order(scene.Overlays())) out.push_back(v);
  return out;
}

void WalkVisualTree(const Scene& scene, const VisualEnter& enter, const VisualLeave& leave) {
  // Depth starts at -1 so that roots get 0, and the zero origin leaves their positions unshifted.
  VisualState top;
  top.rect = Rect{0, 0, 0, 0};
  top.clip = kScreen;
  top.depth = -1;
  for (View* root : RootsInDrawOrder(scene)) Walk(*root, top, enter, leave);
}

bool Scrolls(const View& view) {
  return view.GetComponent<RecyclingList>() != nullptr ||
         view.GetComponent<ScrollView>() != nullptr;
}

bool TakesTaps(const View& view) {
  return view.GetComponent<Button>() != nullptr || view.GetComponent<Toggle>() != nullptr ||
         view.GetComponent<TextInput>() != nullptr;
}

Rect VisibleRect(const View& view) {
  Rect rect = view.RectInRoot();
  Rect visible = Intersect(rect, kScreen);
  // Starts at the parent, because a scrolling view does not clip itself.
  for (const View* v = view.parent(); v != nullptr; v = v->parent()) {
    if (Scrolls(*v)) visible = Intersect(visible, v->RectInRoot());
  }
  return visible;
}

bool ShownOnScreen(const View& view) {
  if (view.Destroyed() || !view.ActiveInHierarchy()) return false;
  float alpha = 1;
  for (const View* v = &view; v != nullptr; v = v->parent()) {
    if (CanvasDisabled(*v)) return false;
    if (const FadeGroup* fade = v->GetComponent<FadeGroup>()) alpha *= fade->alpha;
  }
  if (!(alpha > 0)) return false;
  // A view without a size is a mere container: it counts as shown when its branch is.
  const Vec2 size = view.size();
  if (size.x <= 0 || size.y <= 0) return true;
  return !Empty(VisibleRect(view));
}

HitResult HitTest(const Scene& scene, Vec2 point) {
  View* top = nullptr;
  WalkVisualTree(scene, [&](View& view, const VisualState& state) {
    // The rectangle alone is not enough: a button scrolled out of its list still has one, and only
    // the clip rules it out.
    if (state.raycasts && state.rect.Contains(point) && state.clip.Contains(point) &&
        CatchesTaps(view)) {
      top = &view;
    }
    return true;
  });
  HitResult result;
  result.hit = top;
  // Each role goes to the nearest match upward, so they may differ: a tap on an image inside a
  // button inside a scroll view gives three views. A plain panel covering a button that is not its
  // ancestor leaves that button out of the result.
  for (View* v = top; v != nullptr; v = v->parent()) {
    if (result.handler == nullptr && TakesTaps(*v)) result.handler = v;
    if (result.scroller == nullptr && Scrolls(*v)) {
      result.scroller = v;
    }
  }
  return result;
}

}  // namespace rorizar
