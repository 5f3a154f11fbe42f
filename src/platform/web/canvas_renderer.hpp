#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/picture.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// Draws the scene's display list on the page's <canvas>, at the canvas's own pixels per layout
// unit (the device pixel ratio included, so text stays sharp on a phone). An unchanged list is not
// drawn again. Pictures are handed to the page once and kept there while a frame uses them.
class CanvasRenderer {
 public:
  CanvasRenderer() = default;
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;
  ~CanvasRenderer();

  // Sizes the drawing to the canvas's pixels; true when they changed.
  bool Resize(int pixelWidth, int pixelHeight);
  float Scale() const { return scale_; }
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  // True when the frame was drawn, false when it showed nothing new.
  bool Render(const Scene& scene, const UiState& ui);
  std::uint64_t FramesDrawn() const { return drawn_; }

 private:
  void Draw();
  int PictureHandle(const std::shared_ptr<const Picture>& picture);
  void DropUnusedPictures();
  // The icon's steps as the page reads them; null for an unknown icon.
  const std::vector<float>* IconFloats(const std::string& name);

  float scale_ = 1;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
  std::uint64_t drawn_ = 0;
  std::vector<DrawOp> current_;
  std::vector<DrawOp> next_;
  struct Uploaded {
    std::weak_ptr<const Picture> picture;
    int handle = 0;
    bool used = false;
  };
  std::unordered_map<const Picture*, Uploaded> pictures_;
  int nextHandle_ = 1;
  std::unordered_map<std::string, std::vector<float>> icons_;
};

}  // namespace rorizar
