/*
 * Builds a display list for each frame, compares it with the one last drawn and, if they differ,
 * replays it as calls to the page's canvas. The list is built with scale_, so Draw passes its
 * rectangles on unchanged and hands the scale only to the calls that take one. Icons are flattened
 * to floats once and cached by name. Pictures live on the page under integer handles, which Draw
 * obtains as it meets them and sweeps once the list is finished.
 */
#include "platform/web/canvas_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/geometry.hpp"
#include "platform/ui/icon_paths.hpp"
#include "platform/ui/visual_tree.hpp"

extern "C" {
// The page's drawing calls (js/library_canvas.js). Colours are 0xAARRGGBB.
void rorizar_canvas_begin(int width, int height, std::uint32_t background);
void rorizar_canvas_fill(float x, float y, float w, float h, float radius, std::uint32_t color);
void rorizar_canvas_pressed(float x, float y, float w, float h, float radius);
void rorizar_canvas_focus_ring(float x, float y, float w, float h, float radius,
                               std::uint32_t color, float scale);
void rorizar_canvas_clip(float x, float y, float w, float h);
void rorizar_canvas_unclip();
void rorizar_canvas_group(float alpha);
void rorizar_canvas_ungroup();
void rorizar_canvas_text(const char* text, int length, float x, float y, float w, float h,
                         float fontSize, int flags, std::uint32_t color);
void rorizar_canvas_field(const char* text, int length, float x, float y, float w, float h,
                          float radius, float fontSize, int flags, std::uint32_t color, int caret,
                          float scale);
void rorizar_canvas_toggle(float x, float y, float w, float h, float radius, int flags,
                           float scale);
// `steps`: `count` icon steps of seven floats each (the operation, then its values).
void rorizar_canvas_icon(const float* steps, int count, float x, float y, float w, float h,
                         std::uint32_t color);
void rorizar_canvas_upload_picture(int handle, const std::uint32_t* pixels, int width, int height);
void rorizar_canvas_drop_picture(int handle);
void rorizar_canvas_picture(int handle, float x, float y, float w, float h, float radius,
                            std::uint32_t tint);
}

namespace rorizar {

namespace {

// Each channel is widened to 32 unsigned bits before the shift, because 255 shifted left by 24
// doesn't fit a signed int. Alpha 255, red 16, green 32 and blue 48 give 0xFF102030.
std::uint32_t Argb(Color c) {
  return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
         std::uint32_t{c.b};
}

// Counts bytes, not characters: an "é" in UTF-8 counts as 2. The page receives this with the data
// pointer, so it needs no terminator.
int Length(const std::string& text) {
  return static_cast<int>(text.size());
}

}  // namespace

// The page keeps an uploaded picture until its handle is dropped, so the handles still held are
// given back here.
CanvasRenderer::~CanvasRenderer() {
  for (auto& [key, entry] : pictures_) rorizar_canvas_drop_picture(entry.handle);
}

// The returned pointer stays good while other icons are added, since an unordered_map doesn't move
// its elements when it grows. An unknown name isn't cached and is looked up again on the next
// call.
const std::vector<float>* CanvasRenderer::IconFloats(const std::string& name) {
  auto it = icons_.find(name);
  if (it != icons_.end()) return &it->second;
  const std::vector<IconStep>* steps = IconSteps(name);
  if (steps == nullptr) return nullptr;
  std::vector<float> floats;
  // Seven floats a step is also what Draw divides by to get the step count, so 21 floats are sent
  // as 3 steps. Both places must change together with the page's reader.
  floats.reserve(steps->size() * 7);
  for (const IconStep& step : *steps) {
    floats.push_back(static_cast<float>(step.op));
    for (double v : step.v) floats.push_back(static_cast<float>(v));
  }
  return &icons_.emplace(name, std::move(floats)).first->second;
}

bool CanvasRenderer::Resize(int pixelWidth, int pixelHeight) {
  // A canvas reported as 0 pixels wide counts as 1, which keeps the scale above zero.
  pixelWidth = std::max(1, pixelWidth);
  pixelHeight = std::max(1, pixelHeight);
  if (pixelWidth == width_ && pixelHeight == height_) return false;
  width_ = pixelWidth;
  height_ = pixelHeight;
  // The layout keeps its proportions; the canvas is sized to them by the page.
  scale_ = static_cast<float>(width_) / kLayoutWidth;
  // Forces the next Render to draw even if its list equals the current one.
  valid_ = false;
  return true;
}

bool CanvasRenderer::Render(const Scene& scene, const UiState& ui) {
  BuildDisplayList(scene, ui, scale_, next_);
  // valid_ is false until the first draw, so an empty first list still paints the background
  // instead of matching the empty current_.
  if (valid_ && next_ == current_) return false;
  // Swapping keeps both vectors' storage for reuse; the old list left in next_ serves as the
  // buffer for the following build.
  current_.swap(next_);
  Draw();
  valid_ = true;
  ++drawn_;
  return true;
}

int CanvasRenderer::PictureHandle(const std::shared_ptr<const Picture>& picture) {
  auto it = pictures_.find(picture.get());
  // The address alone doesn't identify a picture, as a freed one's address can be used again. The
  // weak pointer settles it: once the old picture is gone, lock() gives null, which can't equal
  // the non-null picture that Draw passes in.
  if (it != pictures_.end() && it->second.picture.lock() == picture) {
    it->second.used = true;
    return it->second.handle;
  }
  if (it != pictures_.end()) {
    // A new picture at the address of one that is gone.
    rorizar_canvas_drop_picture(it->second.handle);
    pictures_.erase(it);
  }
  const int handle = nextHandle_++;
  rorizar_canvas_upload_picture(handle, picture->Pixels().data(), picture->Width(),
                                picture->Height());
  // Entered as used, or the sweep at the end of this same Draw would drop it. The map holds only a
  // weak pointer and so doesn't keep the picture alive.
  pictures_.emplace(picture.get(), Uploaded{picture, handle, true});
  return handle;
}

// Draw calls this last. Entries the frame used have their mark cleared for the next frame, the
// others are dropped: a picture drawn in frame 1 but not in frame 2 goes at the end of frame 2.
// Frames that Render skips don't sweep, so their pictures stay.
void CanvasRenderer::DropUnusedPictures() {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (!it->second.used) {
      rorizar_canvas_drop_picture(it->second.handle);
      it = pictures_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

void CanvasRenderer::Draw() {
  rorizar_canvas_begin(width_, height_, Argb(kScreenBackground));
  // The order of the list matters: later operations paint over earlier ones, and clips and groups
  // affect what comes between their opening and closing operations.
  for (const DrawOp& op : current_) {
    const Rect& r = op.rect;
    switch (op.kind) {
      case DrawOp::Kind::Fill:
        rorizar_canvas_fill(r.x, r.y, r.width, r.height, op.radius, Argb(op.color));
        break;
      case DrawOp::Kind::Pressed:
        rorizar_canvas_pressed(r.x, r.y, r.width, r.height, op.radius);
        break;
      case DrawOp::Kind::FocusRing:
        rorizar_canvas_focus_ring(r.x, r.y, r.width, r.height, op.radius, Argb(op.color), scale_);
        break;
      case DrawOp::Kind::Clip:
        rorizar_canvas_clip(r.x, r.y, r.width, r.height);
        break;
      case DrawOp::Kind::Unclip:
        rorizar_canvas_unclip();
        break;
      case DrawOp::Kind::Group:
        rorizar_canvas_group(op.alpha);
        break;
      case DrawOp::Kind::Ungroup:
        rorizar_canvas_ungroup();
        break;
      case DrawOp::Kind::Text:
        rorizar_canvas_text(op.text.data(), Length(op.text), r.x, r.y, r.width, r.height,
                            op.fontSize, op.flags, Argb(op.color));
        break;
      case DrawOp::Kind::Field:
        rorizar_canvas_field(op.text.data(), Length(op.text), r.x, r.y, r.width, r.height,
                             op.radius, op.fontSize, op.flags, Argb(op.color), op.caret, scale_);
        break;
      case DrawOp::Kind::Toggle:
        rorizar_canvas_toggle(r.x, r.y, r.width, r.height, op.radius, op.flags, scale_);
        break;
      case DrawOp::Kind::Icon:
        if (const std::vector<float>* steps = IconFloats(op.text)) {
          rorizar_canvas_icon(steps->data(), static_cast<int>(steps->size() / 7), r.x, r.y, r.width,
                              r.height, Argb(op.color));
        }
        break;
      case DrawOp::Kind::Picture:
        // An absent or empty picture is neither uploaded nor marked as used.
        if (op.picture && op.picture->Width() > 0 && op.picture->Height() > 0) {
          rorizar_canvas_picture(PictureHandle(op.picture), r.x, r.y, r.width, r.height, op.radius,
                                 Argb(op.color));
        }
        break;
    }
  }
  DropUnusedPictures();
}

}  // namespace rorizar
