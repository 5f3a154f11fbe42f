/*
 * Draws the map's digits and markers on transparent Cairo surfaces and saves them as PNG files.
 * Each drawing function returns a flushed surface that its caller owns and must destroy, as
 * WriteDrawnAssets does after writing. Shapes are painted from back to front and sized as
 * fractions of the requested size, so they scale with it. ToPicture is the separate way out,
 * turning a surface into the client's own pixel format.
 */
#include "platform/desktop/drawn_assets.hpp"

#include <pango/pangocairo.h>

#include <cmath>
#include <filesystem>

#include "platform/desktop/text_layouts.hpp"
#include "platform/desktop/vector_icons.hpp"

namespace rorizar {

namespace {

// Needs no error check: when Cairo cannot make the surface it returns one in an error state,
// drawing on it does nothing, and writing it as PNG reports the status.
cairo_surface_t* NewSurface(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

}  // namespace

cairo_surface_t* DrawDigitSheet(int cellWidth, int cellHeight) {
  cairo_surface_t* s = NewSurface(cellWidth * 5, cellHeight * 2);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, TextLayouts::kFamily);
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  // An absolute size is in pixels and so independent of the screen's resolution setting. A cell 32
  // high gives 26.24 pixels, multiplied by PANGO_SCALE because Pango counts in fractions of a
  // unit.
  pango_font_description_set_absolute_size(font, cellHeight * 0.82 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const char* digits = "1234567890";
  for (int i = 0; i < 10; ++i) {
    // The length of 1 picks a single digit out of the longer string.
    pango_layout_set_text(layout, digits + i, 1);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Each digit sits on the middle of its cell by its ink, so digits line up when drawn in a row
    // and no stroke reaches into the next cell.
    const int col = i % 5;
    const int row = i / 5;
    // With 24x32 cells, the digit 7 has i = 6, so column 1 and row 1, and its middle is at 36,48.
    const double cx = col * cellWidth + cellWidth / 2.0;
    const double cy = row * cellHeight + cellHeight / 2.0;
    cairo_save(cr);
    // The clip keeps a one-pixel border of each cell transparent. The save and restore around it
    // are needed because clips intersect: without them the next cell's clip would come out empty.
    cairo_rectangle(cr, col * cellWidth + 1, row * cellHeight + 1, cellWidth - 2, cellHeight - 2);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // Pango draws from the layout's top left corner, so the ink's own offset is taken off. For a
    // middle at 36, ink.x of 2 and a width of 12, the layout starts at 28 and the ink spans 30 to
    // 42.
    cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

cairo_surface_t* DrawGroupMarker(int size) {
  cairo_surface_t* s = NewSurface(size, size);
  cairo_t* cr = cairo_create(s);
  const double c = size / 2.0;
  // A soft shadow under the disc lifts it off the map.
  cairo_arc(cr, c, c + size * 0.03, size * 0.47, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0.13, 0.29, 0.25);
  cairo_fill(cr);
  cairo_arc(cr, c, c, size * 0.45, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_fill(cr);
  // Smaller than the white disc by 0.07 of the size, which leaves the rim showing, about 6.7
  // pixels at 96.
  cairo_arc(cr, c, c, size * 0.38, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 41 / 255.0, 209 / 255.0, 36 / 255.0, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

cairo_surface_t* DrawMachineMarker(int width, int height) {
  cairo_surface_t* s = NewSurface(width, height);
  cairo_t* cr = cairo_create(s);
  const double w = width;
  const double h = height;
  const double r = w * 0.42;
  const double cx = w / 2;
  // The head's top lies 0.06 of the width below the edge, which leaves room for the outer half of
  // the outline.
  const double cy = r + w * 0.06;
  // One closed path: from the tip up the left side, over the head and down the right side. Cairo's
  // y axis points down, so the arc from pi to 2 pi passes over the top.
  cairo_move_to(cr, cx, h * 0.98);
  cairo_curve_to(cr, cx - r * 0.4, h * 0.78, cx - r, cy + r * 0.75, cx - r, cy);
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
  cairo_curve_to(cr, cx + r, cy + r * 0.75, cx + r * 0.4, h * 0.78, cx, h * 0.98);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 33 / 255.0, 74 / 255.0, 1);
  // Keeps the path, which the white outline below strokes again.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_set_line_width(cr, w * 0.06);
  cairo_stroke(cr);
  DrawIcon(cr, "drop",
           Rect{static_cast<float>(cx - r * 0.7), static_cast<float>(cy - r * 0.7),
                static_cast<float>(r * 1.4), static_cast<float>(r * 1.4)},
           Color::Rgba(41, 209, 36));
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// Three discs on one centre; for 64 pixels the radii are 30.72 for the faint halo, 15.36 for the
// white disc and 11.52 for the dot.
cairo_surface_t* DrawUserMarker(int size) {
  cairo_surface_t* s = NewSurface(size, size);
  cairo_t* cr = cairo_create(s);
  const double c = size / 2.0;
  cairo_arc(cr, c, c, size * 0.48, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.16, 0.45, 0.95, 0.22);
  cairo_fill(cr);
  cairo_arc(cr, c, c, size * 0.24, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_fill(cr);
  cairo_arc(cr, c, c, size * 0.18, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.16, 0.45, 0.95, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

Picture ToPicture(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Picture picture(w, h);
  for (int y = 0; y < h; ++y) {
    // The stride is in bytes and may be more than four times the width, so rows are found through
    // it.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      auto channel = [&](int shift) -> std::uint32_t {
        const std::uint32_t v = (p >> shift) & 0xFF;
        // Cairo stores colours multiplied by alpha; this divides it out again, rounding to
        // nearest. A value of 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would
        // divide by zero and holds no colour, so it gives 0.
        return a == 0 ? 0 : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
      };
      // Cairo's first row is the top one and Picture's is the bottom one, so in a picture 64 high
      // row 0 goes to row 63.
      picture.SetPixel(x, h - 1 - y,
                       (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0));
    }
  }
  return picture;
}

bool WriteDrawnAssets(const std::string& folder, std::string& error) {
  std::error_code ec;
  // The outcome is not tested here: if the folder is not there, the writes below fail and report
  // it.
  std::filesystem::create_directories(folder, ec);
  struct Item {
    const char* name;
    cairo_surface_t* surface;
  };
  const Item items[] = {
      {"digits.png", DrawDigitSheet(24, 32)},
      {"group_marker.png", DrawGroupMarker(96)},
      {"machine_marker.png", DrawMachineMarker(64, 84)},
      {"user_marker.png", DrawUserMarker(64)},
  };
  bool ok = true;
  // Goes on after a failure, so that every surface is destroyed and the other files are still
  // tried; error keeps the first problem only.
  for (const Item& item : items) {
    const std::string path = (std::filesystem::path(folder) / item.name).string();
    const cairo_status_t status = cairo_surface_write_to_png(item.surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS && ok) {
      error = path + ": " + cairo_status_to_string(status);
      ok = false;
    }
    cairo_surface_destroy(item.surface);
  }
  return ok;
}

}  // namespace rorizar
