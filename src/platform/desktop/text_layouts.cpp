#include "platform/desktop/text_layouts.hpp"

#include <algorithm>
#include <cstdio>

namespace rorizar {

namespace {

// Layouts unused for this many frames are dropped; a screen shown again is laid out anew.
constexpr std::uint64_t kKeepFrames = 90;

}  // namespace

TextLayouts::TextLayouts() {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics keep a text's width proportional to its size, so that a layout looks the
  // same at every scale.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  // Glyphs at their exact advances, not each moved to a whole pixel: rounding adds up along a
  // line (a few pixels over a sentence), so a line would break where the font's own widths, which
  // the browser uses, would not break it.
  pango_context_set_round_glyph_positions(context_, FALSE);
  pango_cairo_context_set_resolution(context_, 96);
}

TextLayouts::~TextLayouts() {
  for (auto& [key, entry] : layouts_) g_object_unref(entry.layout);
  g_object_unref(context_);
}

PangoLayout* TextLayouts::Get(const std::string& text, const TextStyle& style) {
  // The key holds every input of the layout; the colour is not one, it is set when drawing.
  key_.clear();
  char head[64];
  const int n = std::snprintf(head, sizeof head, "%.2f|%d|%d|%d|%d|%d|", style.sizePx,
                              style.bold ? 1 : 0, style.widthPx, style.heightPx, style.wrap ? 1 : 0,
                              static_cast<int>(style.align));
  key_.append(head, static_cast<std::size_t>(n));
  key_.append(text);
  auto it = layouts_.find(key_);
  if (it != layouts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.layout;
  }
  PangoLayout* layout = pango_layout_new(context_);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFamily);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, std::max(1.0f, style.sizePx) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (style.widthPx > 0) {
    pango_layout_set_width(layout, style.widthPx * PANGO_SCALE);
    if (style.wrap) {
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      if (style.heightPx > 0) {
        pango_layout_set_height(layout, style.heightPx * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      }
    } else {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  }
  pango_layout_set_alignment(layout, style.align);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  unknownGlyphs_ += static_cast<std::size_t>(pango_layout_get_unknown_glyphs_count(layout));
  layouts_.emplace(key_, Entry{layout, frame_});
  return layout;
}

void TextLayouts::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      g_object_unref(it->second.layout);
      it = layouts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rorizar
