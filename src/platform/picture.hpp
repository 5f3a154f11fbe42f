#pragma once

#include <cstdint>
#include <vector>

namespace rorizar {

// A decoded picture: 32-bit ARGB (0xAARRGGBB), no mipmaps. Rows run bottom-up: row 0 is the
// bottom row, as the marker pixel maths reads them.
class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, std::uint32_t fill = 0)
      : width_(width > 0 ? width : 0),
        height_(height > 0 ? height : 0),
        pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }

  // Out-of-range reads give transparent black and writes are ignored: pixel maths near an edge
  // must never touch memory outside the picture.
  std::uint32_t GetPixel(int x, int y) const { return Inside(x, y) ? pixels_[Index(x, y)] : 0u; }
  void SetPixel(int x, int y, std::uint32_t argb) {
    if (Inside(x, y)) pixels_[Index(x, y)] = argb;
  }
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  std::vector<std::uint32_t>& Pixels() { return pixels_; }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace rorizar
