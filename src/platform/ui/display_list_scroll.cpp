#include "platform/ui/display_list_scroll.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rorizar {

namespace {

bool Moves(const DrawOp& op) {
  return (op.flags & DrawOp::kMoves) != 0;
}

bool Empty(const PixelBox& b) {
  return b.width <= 0 || b.height <= 0;
}

PixelBox Intersect(const PixelBox& a, const PixelBox& b) {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return PixelBox{};
  return PixelBox{x0, y0, x1 - x0, y1 - y0};
}

bool Meets(const PixelBox& a, const PixelBox& b) {
  return !Empty(Intersect(a, b));
}

PixelBox Moved(PixelBox b, int dx, int dy) {
  b.x += dx;
  b.y += dy;
  return b;
}

// The whole pixels a rectangle reaches, `margin` included.
PixelBox Reach(const Rect& r, float margin) {
  const int x0 = static_cast<int>(std::floor(r.x - margin));
  const int y0 = static_cast<int>(std::floor(r.y - margin));
  const int x1 = static_cast<int>(std::ceil(r.x + r.width + margin));
  const int y1 = static_cast<int>(std::ceil(r.y + r.height + margin));
  return PixelBox{x0, y0, x1 - x0, y1 - y0};
}

Rect ToRect(const PixelBox& b) {
  return Rect{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
              static_cast<float>(b.height)};
}

// The whole pixels a rectangle covers entirely.
PixelBox Inside(const Rect& r) {
  const int x0 = static_cast<int>(std::ceil(r.x));
  const int y0 = static_cast<int>(std::ceil(r.y));
  const int x1 = static_cast<int>(std::floor(r.x + r.width));
  const int y1 = static_cast<int>(std::floor(r.y + r.height));
  return PixelBox{x0, y0, x1 - x0, y1 - y0};
}

// The one map of a list: the clip its moving steps are drawn in, and where it ends.
struct MapRange {
  std::size_t clip = 0;
  std::size_t firstMoving = 0;
  std::size_t lastMoving = 0;
  std::size_t unclip = 0;
};

std::optional<MapRange> FindMap(const std::vector<DrawOp>& ops) {
  MapRange m;
  std::size_t i = 0;
  while (i < ops.size() && !Moves(ops[i])) ++i;
  if (i == ops.size()) return std::nullopt;
  m.firstMoving = i;
  // Back to the clip that opened it; a group or another clip in between is not a map's.
  std::size_t c = i;
  while (c > 0 && ops[c - 1].kind != DrawOp::Kind::Clip) {
    if (Structural(ops[c - 1].kind)) return std::nullopt;
    --c;
  }
  if (c == 0) return std::nullopt;
  m.clip = c - 1;
  std::size_t u = i;
  while (u < ops.size() && ops[u].kind != DrawOp::Kind::Unclip) {
    if (Structural(ops[u].kind)) return std::nullopt;
    if (Moves(ops[u])) m.lastMoving = u;
    ++u;
  }
  if (u == ops.size()) return std::nullopt;
  m.unclip = u;
  // Only one map, and nothing that stays put drawn between its moving steps.
  for (std::size_t k = m.firstMoving; k <= m.lastMoving; ++k) {
    if (!Moves(ops[k])) return std::nullopt;
    if (ops[k].kind != DrawOp::Kind::Picture || ops[k].radius > 0.25f) return std::nullopt;
  }
  for (std::size_t k = u; k < ops.size(); ++k) {
    if (Moves(ops[k])) return std::nullopt;
  }
  return m;
}

bool SameSteps(const std::vector<DrawOp>& a, std::size_t aFrom, const std::vector<DrawOp>& b,
               std::size_t bFrom, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!(a[aFrom + k] == b[bFrom + k])) return false;
  }
  return true;
}

// Whether a step drawn before the map's content looks the same everywhere over `area`: a plain
// fill that covers it, rounded corners included.
bool UniformOver(const DrawOp& op, const PixelBox& area) {
  if (op.kind != DrawOp::Kind::Fill) return false;
  const float r = std::max(op.radius, 0.0f);
  return op.rect.x + r <= static_cast<float>(area.x) &&
         op.rect.y + r <= static_cast<float>(area.y) &&
         op.rect.x + op.rect.width - r >= static_cast<float>(area.x + area.width) &&
         op.rect.y + op.rect.height - r >= static_cast<float>(area.y + area.height);
}

}  // namespace

PixelBox SnappedBox(const Rect& rect) {
  // As the renderer places a picture: its corner rounded, its far edge rounded on its own.
  const double x = std::round(rect.x);
  const double y = std::round(rect.y);
  return PixelBox{static_cast<int>(x), static_cast<int>(y),
                  static_cast<int>(static_cast<double>(std::lround(rect.x + rect.width)) - x),
                  static_cast<int>(static_cast<double>(std::lround(rect.y + rect.height)) - y)};
}

std::optional<ListScroll> FindScroll(const std::vector<DrawOp>& before,
                                     const std::vector<DrawOp>& after, const Rect& surface,
                                     float margin) {
  const std::optional<MapRange> b = FindMap(before);
  const std::optional<MapRange> a = FindMap(after);
  if (!b || !a || a->clip != b->clip) return std::nullopt;
  // Everything up to the map's clip, the steps that stay put inside it, and everything after it
  // are the same in both frames.
  const std::size_t afterMap = after.size() - a->unclip;
  if (before.size() - b->unclip != afterMap) return std::nullopt;
  const std::size_t below = a->firstMoving - a->clip;
  const std::size_t above = a->unclip - a->lastMoving - 1;
  if (b->firstMoving - b->clip != below || b->unclip - b->lastMoving - 1 != above) {
    return std::nullopt;
  }
  if (!SameSteps(before, 0, after, 0, a->firstMoving) ||
      !SameSteps(before, b->lastMoving + 1, after, a->lastMoving + 1, above + afterMap)) {
    return std::nullopt;
  }

  // The pixels the map may draw: its clip within every clip around it and the surface. At a
  // scale that puts a clip's edge inside a pixel, that pixel mixes the map with what lies
  // outside it, so only whole pixels inside (`view`) are moved and the edge ones drawn again.
  const Rect& clipRect = after[a->clip].rect;
  PixelBox outer = Intersect(Reach(clipRect, 0), Reach(surface, 0));
  PixelBox view = Intersect(Inside(clipRect), outer);
  std::vector<Rect> clips;
  for (std::size_t k = 0; k < a->clip; ++k) {
    const DrawOp& op = after[k];
    if (op.kind == DrawOp::Kind::Clip) {
      clips.push_back(op.rect);
    } else if (op.kind == DrawOp::Kind::Unclip) {
      if (!clips.empty()) clips.pop_back();
    } else if (op.kind == DrawOp::Kind::Group || op.kind == DrawOp::Kind::Ungroup) {
      // A map inside a see-through group is blended with what lies below it as a whole.
      return std::nullopt;
    }
  }
  for (const Rect& c : clips) {
    outer = Intersect(outer, Reach(c, 0));
    view = Intersect(view, Inside(c));
  }
  if (Empty(view)) return std::nullopt;
  // Under the map only plain fills, which look the same wherever the map's pixels move to.
  for (std::size_t k = 0; k < a->firstMoving; ++k) {
    const DrawOp& op = after[k];
    if (Structural(op.kind) || !Meets(Reach(op.rect, margin), view)) continue;
    if (!UniformOver(op, view)) return std::nullopt;
  }

  // The offset, from a picture drawn once in either frame (a tile: the first steps are tiles, and
  // the first of them still in view gives it). No allocation: this runs every frame of a drag.
  auto onlyUse = [](const std::vector<DrawOp>& ops, const MapRange& m,
                    const Picture* picture) -> const DrawOp* {
    const DrawOp* found = nullptr;
    for (std::size_t k = m.firstMoving; k <= m.lastMoving; ++k) {
      if (ops[k].picture.get() != picture) continue;
      if (found != nullptr) return nullptr;
      found = &ops[k];
    }
    return found;
  };
  constexpr std::size_t kCandidates = 16;
  std::optional<std::pair<int, int>> offset;
  for (std::size_t k = a->firstMoving;
       k <= a->lastMoving && k < a->firstMoving + kCandidates && !offset; ++k) {
    const Picture* picture = after[k].picture.get();
    const DrawOp* old = onlyUse(before, *b, picture);
    if (old == nullptr || onlyUse(after, *a, picture) != &after[k]) continue;
    const PixelBox was = SnappedBox(old->rect);
    const PixelBox now = SnappedBox(after[k].rect);
    if (now.width != was.width || now.height != was.height) return std::nullopt;
    offset = std::pair{now.x - was.x, now.y - was.y};
  }
  if (!offset || (offset->first == 0 && offset->second == 0)) return std::nullopt;
  const auto [dx, dy] = *offset;
  const PixelBox kept = Intersect(view, Moved(view, dx, dy));
  if (Empty(kept)) return std::nullopt;

  // Every moving step that reaches the kept pixels is the last frame's, moved, in the same order.
  std::size_t j = a->firstMoving;
  auto nextAfter = [&]() -> const DrawOp* {
    while (j <= a->lastMoving) {
      const DrawOp& op = after[j++];
      if (Meets(SnappedBox(op.rect), kept)) return &op;
    }
    return nullptr;
  };
  for (std::size_t k = b->firstMoving; k <= b->lastMoving; ++k) {
    const DrawOp& old = before[k];
    const PixelBox moved = Moved(SnappedBox(old.rect), dx, dy);
    if (!Meets(moved, kept)) continue;
    const DrawOp* now = nextAfter();
    if (now == nullptr || now->picture != old.picture || now->color != old.color ||
        !(SnappedBox(now->rect) == moved)) {
      return std::nullopt;
    }
  }
  if (nextAfter() != nullptr) return std::nullopt;

  ListScroll scroll;
  scroll.dx = dx;
  scroll.dy = dy;
  scroll.kept = kept;
  // The strips the pan uncovered.
  if (dx > 0) scroll.redraw.push_back(ToRect(PixelBox{view.x, view.y, dx, view.height}));
  if (dx < 0) {
    scroll.redraw.push_back(ToRect(PixelBox{view.x + view.width + dx, view.y, -dx, view.height}));
  }
  if (dy > 0) scroll.redraw.push_back(ToRect(PixelBox{view.x, view.y, view.width, dy}));
  if (dy < 0) {
    scroll.redraw.push_back(ToRect(PixelBox{view.x, view.y + view.height + dy, view.width, -dy}));
  }
  // The edge pixels the clip cuts through.
  const PixelBox ring[] = {
      {outer.x, outer.y, outer.width, view.y - outer.y},
      {outer.x, view.y + view.height, outer.width, outer.y + outer.height - view.y - view.height},
      {outer.x, view.y, view.x - outer.x, view.height},
      {view.x + view.width, view.y, outer.x + outer.width - view.x - view.width, view.height},
  };
  for (const PixelBox& edge : ring) {
    if (!Empty(edge)) scroll.redraw.push_back(ToRect(edge));
  }
  // What stays put over the map: where it is now, over the moved content, and where its old
  // pixels were moved to.
  for (std::size_t k = a->lastMoving + 1; k < after.size(); ++k) {
    const DrawOp& op = after[k];
    if (Structural(op.kind)) continue;
    const PixelBox reach = Intersect(Reach(op.rect, margin), outer);
    if (Empty(reach)) continue;
    scroll.redraw.push_back(ToRect(reach));
    const PixelBox moved = Intersect(Moved(reach, dx, dy), view);
    if (!Empty(moved)) scroll.redraw.push_back(ToRect(moved));
  }
  return scroll;
}

}  // namespace rorizar
