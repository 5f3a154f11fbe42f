#pragma once

// The toolkit's one coordinate convention: layout units (a phone screen is 390 wide, 844 high),
// origin at the bottom-left corner of the parent, x to the right, y upward. A view's local
// position is its bottom-left corner in its parent's space. Marker maths raises a point by adding
// a height to y, which only reads right with y upward; the renderer flips y at the very edge.

namespace rorizar {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool Contains(Vec2 p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace rorizar
