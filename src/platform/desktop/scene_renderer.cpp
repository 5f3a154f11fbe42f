/*
 * Turns a scene into a display list and paints it with cairo into one image surface, redrawing
 * only what differs from the list painted last. Render builds the new list in next_, compares it
 * with current_ and swaps the two; Draw then replays current_ clipped to the changed areas. When
 * FindScroll recognises a shift, MovePixels first copies the pixels that stay in view. SetScale
 * clears valid_ when it makes a new surface, which forces the next Render to paint everything.
 * Layouts and scaled pictures come from texts_ and pictures_, whose frame ends with each Draw.
 */
#include "platform/desktop/scene_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/desktop/vector_icons.hpp"
#include "platform/ui/display_list_scroll.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

constexpr Color kBrandGreen = Color::Rgba(41, 209, 36);
constexpr Color kFieldBorder = Color::Rgba(206, 214, 224);
constexpr Color kFieldDisabled = Color::Rgba(236, 239, 243);
constexpr Color kPlaceholder = Color::Rgba(146, 156, 172);

// The extra alpha multiplies the colour's own: a colour with a = 128 and alpha 0.5 is painted at
// about 0.25.
void SetColor(cairo_t* cr, Color c, float alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alpha);
}

// Only adds to the current path; the caller fills, strokes or clips it. The radius is held to half
// the shorter side so that corners never overlap: a 40 by 10 rectangle asked for radius 8 gets 5
// and becomes a pill.
void RoundedRect(cairo_t* cr, const Rect& r, double radius) {
  radius = std::min({radius, r.width / 2.0, r.height / 2.0});
  if (radius <= 0.25) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  cairo_new_sub_path(cr);
  // The arcs run clockwise from the top right corner, and cairo joins each to the end of the one
  // before, which draws the straight sides.
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

Rect Union(const Rect& a, const Rect& b) {
  // An empty rectangle counts as nothing, so a caller can start from {0, 0, 0, 0} without
  // stretching the result to the origin.
  if (!(a.width > 0) || !(a.height > 0)) return b;
  if (!(b.width > 0) || !(b.height > 0)) return a;
  const float x0 = std::min(a.x, b.x);
  const float y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.width, b.x + b.width);
  const float y1 = std::max(a.y + a.height, b.y + b.height);
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict: rectangles that only share an edge, such as 0 to 10 and 10 to 20, do
// not meet.
bool Meets(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where two display lists draw differently, in device pixels: the steps they share at their
// start and at their end are the same drawing, so only the steps between, in either list, can
// change pixels. None when the lists are equal; the whole surface when a clip or a group is
// among the changed steps, since that changes how everything inside it is drawn.
std::optional<Rect> Damage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& after,
                           const Rect& whole, float margin) {
  std::size_t head = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  if (head == before.size() && head == after.size()) return std::nullopt;
  // For A B C D becoming A X C D, head is 1 and tail is 2, which leaves B and X. The tail stops at
  // shorter - head so that no step is counted in both runs: A A becoming A A A has head 2 and tail
  // 0, and the third A is the change.
  std::size_t tail = 0;
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  Rect area{0, 0, 0, 0};
  // Both lists count: the old steps say where pixels must be cleared, the new ones where they must
  // appear.
  for (const auto* list : {&before, &after}) {
    for (std::size_t i = head; i + tail < list->size(); ++i) {
      const DrawOp& op = (*list)[i];
      if (Structural(op.kind)) return whole;
      area = Union(area, op.rect);
    }
  }
  // Pictures snap to whole pixels and outlines reach past their rectangle by a line's width.
  area = Rect{std::floor(area.x - margin), std::floor(area.y - margin),
              std::ceil(area.width + 2 * margin) + 1, std::ceil(area.height + 2 * margin) + 1};
  const float x0 = std::max(area.x, whole.x);
  const float y0 = std::max(area.y, whole.y);
  const float x1 = std::min(area.x + area.width, whole.x + whole.width);
  const float y1 = std::min(area.y + area.height, whole.y + whole.height);
  // A change wholly off the surface gives an empty rectangle, not nullopt, so Render still takes
  // over the new list.
  if (x1 <= x0 || y1 <= y0) return Rect{0, 0, 0, 0};
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

PangoAlignment AlignOf(std::uint16_t flags) {
  if (flags & DrawOp::kAlignCenter) return PANGO_ALIGN_CENTER;
  if (flags & DrawOp::kAlignRight) return PANGO_ALIGN_RIGHT;
  return PANGO_ALIGN_LEFT;
}

}  // namespace

SceneRenderer::SceneRenderer(float scale) {
  SetScale(scale);
}

SceneRenderer::~SceneRenderer() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void SceneRenderer::SetScale(float scale) {
  // Written as a negation so that a NaN scale also ends up as 0.05.
  if (!(scale > 0.05f)) scale = 0.05f;
  const int w = static_cast<int>(std::lround(kLayoutWidth * scale));
  const int h = static_cast<int>(std::lround(kLayoutHeight * scale));
  // The scale is compared as well as the size, because two scales can round to the same width and
  // height while line widths and the display list still depend on the exact value.
  if (surface_ != nullptr && w == width_ && h == height_ && scale == scale_) return;
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  scale_ = scale;
  width_ = w;
  height_ = h;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);
  valid_ = false;
}

// Returns whether the surface was painted; false means that it already shows this scene. The
// display list is built in either case, since comparing lists is how a change is found.
bool SceneRenderer::Render(const Scene& scene, const UiState& ui) {
  BuildDisplayList(scene, ui, scale_, next_);
  const Rect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // Wide enough for outlines that leave their rectangle: at scale 1 the white edge of the focus
  // ring reaches 1.5 pixels outside and the outline of a focused field 1.
  const float margin = 3 * scale_;
  std::optional<Rect> area = whole;
  if (valid_) {
    area = Damage(current_, next_, whole, margin);
    if (!area) {
      ++skipped_;
      return false;
    }
    // A panned map: the pixels still in view move instead of being drawn again.
    if (std::optional<ListScroll> scroll = FindScroll(current_, next_, whole, margin)) {
      // Swapped before drawing, because Draw replays current_.
      current_.swap(next_);
      MovePixels(*scroll);
      Draw(scroll->redraw);
      ++drawn_;
      ++partial_;
      ++scrolled_;
      return true;
    }
  }
  current_.swap(next_);
  // Exact comparison is enough here: Damage returns either `whole` itself or an area clamped to
  // its edges.
  const bool inPart = !(area->x == whole.x && area->y == whole.y && area->width == whole.width &&
                        area->height == whole.height);
  areas_.assign(1, *area);
  Draw(areas_);
  valid_ = true;
  ++drawn_;
  if (inPart) ++partial_;
  return true;
}

// `kept` is where the pixels end up; they come from (dx, dy) before it. With dx = 5 and dy = -3,
// row y is read from row y + 3, starting 5 pixels further left. Rows are copied without clipping,
// so both the box and its source must lie within the surface.
void SceneRenderer::MovePixels(const ListScroll& scroll) {
  // Cairo must finish its pending drawing before the pixels are touched directly, and be told
  // afterwards with mark_dirty that they changed.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const PixelBox& to = scroll.kept;
  const std::size_t bytes = static_cast<std::size_t>(to.width) * sizeof(std::uint32_t);
  auto row = [&](int y) {
    unsigned char* dst =
        data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(to.x) * 4;
    const unsigned char* src = data + static_cast<std::ptrdiff_t>(y - scroll.dy) * stride +
                               static_cast<std::ptrdiff_t>(to.x - scroll.dx) * 4;
    // memmove, not memcpy: with dy = 0 the source and the target share a row and can overlap.
    std::memmove(dst, src, bytes);
  };
  // Rows are moved in the order that reads each before it is overwritten.
  if (scroll.dy > 0) {
    // With dy = 2, row 10 reads row 8. Going from the top, row 8 would already have been
    // overwritten with row 6.
    for (int y = to.y + to.height - 1; y >= to.y; --y) row(y);
  } else {
    for (int y = to.y; y < to.y + to.height; ++y) row(y);
  }
  cairo_surface_mark_dirty(surface_);
}

void SceneRenderer::Draw(const std::vector<Rect>& areas) {
  cairo_t* cr = cr_;
  // The clip set below is never restored, so the one from the previous Draw is still in force
  // until this reset.
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  Rect bounds{0, 0, 0, 0};
  for (const Rect& area : areas) {
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    bounds = Union(bounds, area);
  }
  cairo_clip(cr);
  auto reaches = [&](const Rect& r) {
    // The bounds around all areas give a cheap first answer; the areas are tried one by one only
    // for steps that pass it.
    if (!Meets(r, bounds)) return false;
    return std::any_of(areas.begin(), areas.end(), [&](const Rect& a) { return Meets(r, a); });
  };
  // SOURCE replaces the old pixels instead of blending over them, so nothing of the last frame
  // remains inside the clip.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColor(cr, kBackground);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  groupAlpha_.clear();
  // Collected afresh over the whole list in every Draw, which is why steps outside the areas are
  // also checked for cut text.
  cutTexts_.clear();
  int saves = 0;
  for (const DrawOp& op : current_) {
    // Structural steps run even when they lie outside the areas; skipping one of a pair would
    // leave its partner unmatched.
    if (!Structural(op.kind) && !reaches(op.rect)) {
      // Not drawn, but still a text that its rectangle cuts.
      if (op.kind == DrawOp::Kind::Text && !op.text.empty() &&
          pango_layout_is_ellipsized(TextLayout(op))) {
        cutTexts_.push_back(op.text);
      }
      continue;
    }
    switch (op.kind) {
      case DrawOp::Kind::Clip:
        cairo_save(cr);
        ++saves;
        cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height);
        cairo_clip(cr);
        break;
      case DrawOp::Kind::Unclip:
        // An Unclip without its Clip is ignored: a cairo_restore without a save puts the context
        // into an error state, and cairo then draws nothing more with it.
        if (saves > 0) {
          cairo_restore(cr);
          --saves;
        }
        break;
      case DrawOp::Kind::Group:
        // The steps up to Ungroup are drawn on a surface of their own, which is then laid down
        // once with the group's alpha, so overlapping steps do not shine through each other.
        cairo_push_group(cr);
        groupAlpha_.push_back(op.alpha);
        break;
      case DrawOp::Kind::Ungroup:
        if (!groupAlpha_.empty()) {
          cairo_pop_group_to_source(cr);
          cairo_paint_with_alpha(cr, groupAlpha_.back());
          groupAlpha_.pop_back();
        }
        break;
      default:
        DrawStep(op);
        break;
    }
  }
  // Groups and clips still open at the end of the list are closed here, so that no saved state is
  // carried into the next Draw.
  while (!groupAlpha_.empty()) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, groupAlpha_.back());
    groupAlpha_.pop_back();
  }
  while (saves-- > 0) cairo_restore(cr);
  cairo_surface_flush(surface_);
  texts_.EndFrame();
  // Only after the last step: a surface handed out by pictures_ is valid just until its EndFrame.
  pictures_.EndFrame();
}

void SceneRenderer::DrawStep(const DrawOp& op) {
  cairo_t* cr = cr_;
  switch (op.kind) {
    case DrawOp::Kind::Fill:
      RoundedRect(cr, op.rect, op.radius);
      SetColor(cr, op.color);
      cairo_fill(cr);
      break;
    case DrawOp::Kind::Picture:
      DrawPicture(op);
      break;
    case DrawOp::Kind::Icon:
      DrawIcon(cr, op.text, op.rect, op.color);
      break;
    case DrawOp::Kind::Text:
      DrawText(op);
      break;
    case DrawOp::Kind::Field:
      DrawField(op);
      break;
    case DrawOp::Kind::Toggle:
      DrawToggle(op);
      break;
    case DrawOp::Kind::Pressed:
      RoundedRect(cr, op.rect, op.radius);
      // Black at 14% darkens what earlier steps drew there: white 255 becomes about 219.
      cairo_set_source_rgba(cr, 0, 0, 0, 0.14);
      cairo_fill(cr);
      break;
    case DrawOp::Kind::FocusRing:
      DrawFocusRing(op);
      break;
    default:
      break;
  }
}

void SceneRenderer::DrawPicture(const DrawOp& op) {
  const int pw = op.picture->Width();
  const int ph = op.picture->Height();
  // Whole pixels: the picture is scaled to them once and then copied as it is.
  const PixelBox box = SnappedBox(op.rect);
  const double x = box.x;
  const double y = box.y;
  const int w = box.width;
  const int h = box.height;
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
  // The cache owns the surface, so it is not destroyed here.
  cairo_surface_t* surface = pictures_.Get(op.picture, op.color, w, h);
  // A surface that could not be made is not null but carries an error status. Used as a source it
  // would pass that error on to cr_ and stop all later drawing.
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return;
  cairo_t* cr = cr_;
  const Rect area{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                  static_cast<float>(h)};
  if (op.radius <= 0.25f) {
    // Square pictures (map tiles and markers, hundreds a frame) are filled straight from their
    // surface: a clip per picture costs more than the copy itself.
    cairo_set_source_surface(cr, surface, x, y);
    // The surface already has the target size and sits on whole pixels, so there is nothing to
    // interpolate.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_fill(cr);
    return;
  }
  // The restore below removes the rounded clip, which would otherwise cut every later step.
  cairo_save(cr);
  RoundedRect(cr, area, op.radius);
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Drawing, the check for cut text and TextBoxes all get their layout here, so they agree on line
// breaks and on where a text is cut.
PangoLayout* SceneRenderer::TextLayout(const DrawOp& op) {
  TextStyle style;
  style.sizePx = op.fontSize;
  style.bold = (op.flags & DrawOp::kBold) != 0;
  style.wrap = (op.flags & DrawOp::kWrap) != 0;
  // At least 1: a rectangle 0.4 wide would otherwise round to 0, the width DrawField passes for
  // its unwrapped text.
  style.widthPx = std::max(1, static_cast<int>(std::lround(op.rect.width)));
  style.heightPx = static_cast<int>(std::lround(op.rect.height));
  style.align = AlignOf(op.flags);
  return texts_.Get(op.text, style);
}

// Describes the texts of the list painted last as they are laid out, including those the last Draw
// did not reach.
std::vector<SceneRenderer::TextBox> SceneRenderer::TextBoxes() {
  std::vector<TextBox> out;
  for (const DrawOp& op : current_) {
    if (op.kind != DrawOp::Kind::Text || op.text.empty()) continue;
    PangoLayout* layout = TextLayout(op);
    TextBox box;
    box.step = op;
    box.cut = pango_layout_is_ellipsized(layout);
    pango_layout_get_pixel_size(layout, &box.width, &box.height);
    const char* text = pango_layout_get_text(layout);
    for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr; l = l->next) {
      const auto* line = static_cast<const PangoLayoutLine*>(l->data);
      // Pango gives start and length in bytes of the UTF-8 text, so they cut the string directly.
      std::string piece(text + line->start_index, static_cast<std::size_t>(line->length));
      // A line ends before the break it was broken at: the spaces and the newline are not drawn.
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n')) piece.pop_back();
      box.lines.push_back(std::move(piece));
    }
    // pango_layout_get_text returns the text as it was set, without the ellipsis, so the sign is
    // added by hand.
    if (box.cut && !box.lines.empty()) box.lines.back() += "\u2026";
    out.push_back(std::move(box));
  }
  return out;
}

void SceneRenderer::DrawText(const DrawOp& op) {
  PangoLayout* layout = TextLayout(op);
  if (pango_layout_is_ellipsized(layout)) cutTexts_.push_back(op.text);
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Captions sit in the middle of their rectangle unless the layout asks for the top or bottom.
  double y = op.rect.y + (op.rect.height - h) / 2.0;
  // For a rectangle at y = 100, 40 high, and a text 20 high, y is 110 by default, 100 with kTop
  // and 120 with kBottom; kBottom wins when both are set.
  if (op.flags & DrawOp::kTop) y = op.rect.y;
  if (op.flags & DrawOp::kBottom) y = op.rect.y + op.rect.height - h;
  SetColor(cr_, op.color);
  // The layout aligns its lines within its own width, so x is the left edge for every alignment.
  cairo_move_to(cr_, op.rect.x, y);
  pango_cairo_show_layout(cr_, layout);
}

void SceneRenderer::DrawField(const DrawOp& op) {
  cairo_t* cr = cr_;
  const bool disabled = (op.flags & DrawOp::kDisabled) != 0;
  const bool focused = (op.flags & DrawOp::kFocused) != 0;
  // With kBox the field paints its own background and border; without it, only the outline that
  // shows focus.
  if (op.flags & DrawOp::kBox) {
    RoundedRect(cr, op.rect, op.radius);
    SetColor(cr, disabled ? kFieldDisabled : Color::Rgba(255, 255, 255));
    // Keeps the path, so that the border below is stroked along the same outline.
    cairo_fill_preserve(cr);
    SetColor(cr, focused ? kBrandGreen : kFieldBorder);
    cairo_set_line_width(cr, (focused ? 2.0 : 1.2) * scale_);
    cairo_stroke(cr);
  } else if (focused) {
    RoundedRect(cr, op.rect, op.radius);
    SetColor(cr, kBrandGreen);
    cairo_set_line_width(cr, 2.0 * scale_);
    cairo_stroke(cr);
  }
  const double pad = 14.0 * scale_;
  const Rect inner{static_cast<float>(op.rect.x + pad), op.rect.y,
                   static_cast<float>(std::max(0.0, op.rect.width - 2 * pad)), op.rect.height};
  TextStyle style;
  style.sizePx = op.fontSize;
  style.wrap = false;
  style.widthPx = 0;
  PangoLayout* layout = op.text.empty() ? nullptr : texts_.Get(op.text, style);
  // Stands in for the text height when there is no text, so that the caret still has a size: a 20
  // pixel font gives 25, and a caret 20 high.
  const double lineHeight = op.fontSize * 1.25;
  double textH = lineHeight;
  if (layout != nullptr) {
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    textH = h;
  }
  // A long text scrolls so that the caret stays in sight.
  double caretX = 0;
  // The caret is a byte index into the text. A placeholder is not typed text, so there the caret
  // stays at the start.
  if (op.caret >= 0 && layout != nullptr && !(op.flags & DrawOp::kPlaceholder)) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, op.caret, &pos);
    caretX = pos.x / static_cast<double>(PANGO_SCALE);
  }
  double shift = 0;
  // With an inner width of 200, caretX 260 and scale 1, the shift is 62 and the caret lands at
  // 198, just inside the right edge. No scroll position is kept: once the caret is back within the
  // width, the text shows from its start again.
  if (caretX > inner.width) shift = caretX - inner.width + 2 * scale_;
  const double y = op.rect.y + (op.rect.height - textH) / 2.0;
  cairo_save(cr);
  // Slightly wider than the inner area, so that a caret at either end is not cut.
  cairo_rectangle(cr, inner.x - 2 * scale_, op.rect.y, inner.width + 4 * scale_, op.rect.height);
  cairo_clip(cr);
  if (layout != nullptr) {
    const bool placeholder = (op.flags & DrawOp::kPlaceholder) != 0;
    SetColor(cr, placeholder ? kPlaceholder : op.color, disabled ? 0.55f : 1.0f);
    cairo_move_to(cr, inner.x - shift, y);
    pango_cairo_show_layout(cr, layout);
  }
  if (op.caret >= 0) {
    const double x = inner.x - shift + caretX;
    // A whole-pixel position and a width of at least 1 keep the caret visible at small scales.
    cairo_rectangle(cr, std::round(x), y + 0.1 * textH, std::max(1.0, 1.6 * scale_), 0.8 * textH);
    SetColor(cr, kBrandGreen);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Two strokes: the ring's colour inside a thin white edge, so it reads on a dark button as well
// as on the light screens.
void SceneRenderer::DrawFocusRing(const DrawOp& op) {
  cairo_t* cr = cr_;
  const double width = 3 * scale_;
  const double halo = 1.5 * scale_;
  // A stroke straddles its path, so moving the path in by half the width puts the ring's outer
  // edge on the rectangle. At scale 1 the ring covers 0 to 3 inside it, and the white stroke, 6
  // wide, shows 1.5 on each side.
  const Rect inner{
      op.rect.x + static_cast<float>(width / 2), op.rect.y + static_cast<float>(width / 2),
      op.rect.width - static_cast<float>(width), op.rect.height - static_cast<float>(width)};
  cairo_save(cr);
  RoundedRect(cr, inner, std::max(0.0, op.radius - width / 2));
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, width + 2 * halo);
  // The wide white stroke goes first and keeps the path; the ring then covers its middle.
  cairo_stroke_preserve(cr);
  SetColor(cr, op.color);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void SceneRenderer::DrawToggle(const DrawOp& op) {
  cairo_t* cr = cr_;
  // The box is the rectangle's own square at its left, so that it covers the backing a layout
  // gives the toggle exactly, corners included; a smaller box left that backing showing beside it.
  const double side = std::min<double>(op.rect.height, op.rect.width);
  // A rectangle 100 by 24 gives a box of 24 at its left; one 20 by 30 gives a box of 20, moved
  // down by 5.
  const Rect box{op.rect.x, static_cast<float>(op.rect.y + (op.rect.height - side) / 2.0),
                 static_cast<float>(side), static_cast<float>(side)};
  const float alpha = (op.flags & DrawOp::kDisabled) ? 0.45f : 1.0f;
  // Without a radius of its own the box gets 26% of its side, 6.24 for a side of 24.
  RoundedRect(cr, box, op.radius > 0 ? op.radius : side * 0.26);
  if (op.flags & DrawOp::kOn) {
    SetColor(cr, kBrandGreen, alpha);
    cairo_fill(cr);
    // The mark takes 72% of the side, which leaves 14% free at each edge.
    DrawIcon(cr, "check",
             Rect{static_cast<float>(box.x + side * 0.14), static_cast<float>(box.y + side * 0.14),
                  static_cast<float>(side * 0.72), static_cast<float>(side * 0.72)},
             Color::Rgba(255, 255, 255, static_cast<std::uint8_t>(255 * alpha)));
  } else {
    SetColor(cr, Color::Rgba(255, 255, 255), alpha);
    cairo_fill_preserve(cr);
    SetColor(cr, Color::Rgba(176, 186, 200), alpha);
    cairo_set_line_width(cr, 1.6 * scale_);
    cairo_stroke(cr);
  }
}

// The value is cairo's ARGB32 pixel with its colours premultiplied by alpha. Outside the surface
// it is 0, the same as a fully transparent pixel.
std::uint32_t SceneRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // The stride counts bytes, so the row is found before the cast and only x counts in pixels.
  return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
}

// Writes the whole surface as it stands; `error` is touched only on failure.
bool SceneRenderer::WritePng(const std::string& path, std::string& error) const {
  const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace rorizar
