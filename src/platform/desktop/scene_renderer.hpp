#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/picture_surfaces.hpp"
#include "platform/desktop/text_layouts.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/display_list_scroll.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// Draws the scene into a Cairo image surface, with or without a display: the window shows the
// surface, headless runs and screenshots write it out. A frame that would look exactly like the
// last one is not drawn again, and one that differs only in some steps is drawn again only where
// those steps were and are (a panned map, not the screen around it).
class SceneRenderer {
 public:
  // `scale`: device pixels per layout unit (2 draws the 390 × 844 screen at 780 × 1688).
  explicit SceneRenderer(float scale = 1);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Resizes the surface; the next Render draws in full.
  void SetScale(float scale);
  float Scale() const { return scale_; }
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }

  // Draws the scene when it looks different from the last drawing; true when it drew.
  bool Render(const Scene& scene, const UiState& ui = {});
  // The next Render draws even if nothing changed.
  void Invalidate() { valid_ = false; }

  cairo_surface_t* Surface() const { return surface_; }
  // 0xAARRGGBB of a device pixel (x right, y down), alpha premultiplied; 0 outside.
  std::uint32_t PixelAt(int x, int y) const;
  // Writes the surface as PNG; false with `error` set when it cannot.
  bool WritePng(const std::string& path, std::string& error) const;

  std::uint64_t FramesDrawn() const { return drawn_; }
  std::uint64_t FramesSkipped() const { return skipped_; }
  // Frames drawn again only in part, where they differed from the last one.
  std::uint64_t FramesDrawnInPart() const { return partial_; }
  // Of those, frames of a panned map whose pixels still in view were moved rather than drawn.
  std::uint64_t FramesScrolled() const { return scrolled_; }
  std::uint64_t SurfacesMade() const { return pictures_.Made(); }
  std::size_t UnknownGlyphs() const { return texts_.UnknownGlyphs(); }
  // Texts of the last drawing that did not fit their rectangle and were cut with an ellipsis.
  const std::vector<std::string>& CutTexts() const { return cutTexts_; }
  const std::vector<DrawOp>& LastDisplayList() const { return current_; }

  // How the last drawing laid out each text, in device pixels: where its lines break, and the
  // size of the whole. The browser lays out the same steps with its own text engine; the two are
  // compared so that a line breaks in the same place on both.
  struct TextBox {
    DrawOp step;
    // Each line as the text's own characters (an ellipsis added where the line was cut).
    std::vector<std::string> lines;
    int width = 0;
    int height = 0;
    bool cut = false;
  };
  std::vector<TextBox> TextBoxes();

  // The colour behind everything, where no screen draws.
  static constexpr Color kBackground = kScreenBackground;

 private:
  // Draws the steps that reach `areas` (device pixels), over the background, inside them only.
  void Draw(const std::vector<Rect>& areas);
  // Moves the last frame's pixels as a pan of the map moved its content.
  void MovePixels(const ListScroll& scroll);
  void DrawStep(const DrawOp& op);
  PangoLayout* TextLayout(const DrawOp& op);
  void DrawText(const DrawOp& op);
  void DrawField(const DrawOp& op);
  void DrawToggle(const DrawOp& op);
  void DrawFocusRing(const DrawOp& op);
  void DrawPicture(const DrawOp& op);

  float scale_ = 1;
  int width_ = 0;
  int height_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool valid_ = false;
  std::vector<DrawOp> current_;
  std::vector<DrawOp> next_;
  std::vector<float> groupAlpha_;
  std::vector<std::string> cutTexts_;
  TextLayouts texts_;
  PictureSurfaces pictures_;
  std::uint64_t drawn_ = 0;
  std::uint64_t skipped_ = 0;
  std::uint64_t partial_ = 0;
  std::uint64_t scrolled_ = 0;
  std::vector<Rect> areas_;
};

}  // namespace rorizar
