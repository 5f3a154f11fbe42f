#pragma once

#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace rorizar {

struct TextStyle {
  float sizePx = 16;
  bool bold = false;
  // Wrapped text breaks lines at this width; single-line text is cut with an ellipsis there.
  // 0 or less: one line of any length (text fields, which scroll instead).
  int widthPx = 0;
  // Wrapped text taller than this loses its last lines to an ellipsis; 0 or less: any height.
  int heightPx = 0;
  bool wrap = true;
  PangoAlignment align = PANGO_ALIGN_LEFT;
};

// Pango layouts of the texts on screen, kept across frames: setting text is the costly part of a
// redraw, and most texts do not change from one frame to the next. Layouts are made in device
// pixels on a context of their own, so drawing at any transform never invalidates them. Fonts
// come from fontconfig: DejaVu Sans, which covers Latin and Cyrillic.
class TextLayouts {
 public:
  TextLayouts();
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // The layout of `text` in `style`; owned by the cache, valid until the next EndFrame.
  PangoLayout* Get(const std::string& text, const TextStyle& style);
  // Forgets layouts that were not used for a while.
  void EndFrame();

  // Glyphs that no installed font could show, over every layout made so far; a missing font
  // shows as boxes, which this makes testable.
  std::size_t UnknownGlyphs() const { return unknownGlyphs_; }
  std::size_t Size() const { return layouts_.size(); }

  static constexpr const char* kFamily = "DejaVu Sans";

 private:
  struct Entry {
    PangoLayout* layout = nullptr;
    std::uint64_t lastUsed = 0;
  };
  PangoContext* context_ = nullptr;
  std::unordered_map<std::string, Entry> layouts_;
  std::string key_;
  std::uint64_t frame_ = 0;
  std::size_t unknownGlyphs_ = 0;
};

}  // namespace rorizar
