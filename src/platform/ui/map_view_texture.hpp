#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.hpp"

namespace rorizar {

// A pixel as marker code reads and writes it: red, green, blue and alpha from 0 to 1.
struct PixelColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const PixelColor&, const PixelColor&) = default;
};

// A marker's image, readable and writable: 32-bit ARGB without mipmaps, rows from the bottom,
// each row left to right. Writes go to a working copy; Apply makes them what is drawn, so a
// half-written image is never on screen. What is drawn is an immutable Picture: the renderer
// may keep it for as long as it likes, and a later Apply hands it a new one.
class Texture {
 public:
  // A transparent texture of that size (sides below 0 become 0).
  Texture(int width, int height);
  // A texture showing `picture` (none: an empty texture).
  explicit Texture(std::shared_ptr<const Picture> picture);
  static std::shared_ptr<Texture> Create(int width, int height) {
    return std::make_shared<Texture>(width, height);
  }

  int width() const { return Working().Width(); }
  int height() const { return Working().Height(); }

  // Every pixel, written ones included even before Apply.
  std::vector<PixelColor> GetPixels() const;
  // Replaces every pixel; false (and nothing written) when the count is not width × height.
  bool SetPixels(const std::vector<PixelColor>& pixels);
  // The same as packed 0xAARRGGBB values, for code that works on many textures.
  const std::vector<std::uint32_t>& GetPixels32() const { return Working().Pixels(); }
  bool SetPixels32(std::vector<std::uint32_t> pixels);

  // Makes the written pixels the drawn picture.
  void Apply();
  // What is drawn now; never null (an empty picture for an empty texture).
  const std::shared_ptr<const Picture>& picture() const { return applied_; }

  static PixelColor Unpack(std::uint32_t argb);
  static std::uint32_t Pack(const PixelColor& c);

 private:
  const Picture& Working() const { return working_ ? *working_ : *applied_; }
  Picture& Writable();

  std::shared_ptr<const Picture> applied_;
  // Made on the first write: a texture that is only drawn keeps a single copy of its pixels.
  std::unique_ptr<Picture> working_;
};

}  // namespace rorizar
