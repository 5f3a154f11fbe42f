/*
 * Replays an icon's list of path steps through cairo, scaled from a 24 by 24 grid to the largest
 * centred square in the rectangle. Steps build up a path until a stroke or fill paints it and
 * clears it, so their order matters.
 */
#include "platform/desktop/vector_icons.hpp"

#include <algorithm>

#include "platform/ui/icon_paths.hpp"

namespace rorizar {

bool DrawIcon(cairo_t* cr, std::string_view name, const Rect& rect, Color color) {
  const std::vector<IconStep>* steps = IconSteps(name);
  if (steps == nullptr) return false;
  const double side = std::min(rect.width, rect.height);
  // A known name with no room to draw in still counts as success; false is kept for unknown names.
  if (!(side > 0)) return true;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // In a rectangle 48 wide and 30 high at x 10, side is 30, unit 1.25 and ox 19, so grid x 12
  // lands on 34, the rectangle's middle.
  const double unit = side / 24.0;
  const double ox = rect.x + (rect.width - side) / 2;
  const double oy = rect.y + (rect.height - side) / 2;
  auto x = [&](double v) { return ox + v * unit; };
  auto y = [&](double v) { return oy + v * unit; };
  for (const IconStep& s : *steps) {
    const double* v = s.v;
    switch (s.op) {
      case IconStep::Op::Move:
        cairo_move_to(cr, x(v[0]), y(v[1]));
        break;
      case IconStep::Op::Line:
        cairo_line_to(cr, x(v[0]), y(v[1]));
        break;
      case IconStep::Op::Curve:
        cairo_curve_to(cr, x(v[0]), y(v[1]), x(v[2]), y(v[3]), x(v[4]), y(v[5]));
        break;
      case IconStep::Op::Arc:
        // Only the centre and radius are scaled; the last two values are angles in radians.
        cairo_arc(cr, x(v[0]), y(v[1]), v[2] * unit, v[3], v[4]);
        break;
      case IconStep::Op::NewSubPath:
        cairo_new_sub_path(cr);
        break;
      case IconStep::Op::NewPath:
        cairo_new_path(cr);
        break;
      case IconStep::Op::Close:
        cairo_close_path(cr);
        break;
      case IconStep::Op::Stroke:
        cairo_set_line_width(cr, v[0] * unit);
        cairo_stroke(cr);
        break;
      case IconStep::Op::Fill:
        cairo_fill(cr);
        break;
    }
  }
  cairo_restore(cr);
  return true;
}

}  // namespace rorizar
