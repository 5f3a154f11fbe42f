/*
 * Converts pixels between packed ARGB and float colours, and keeps writes apart from the drawn
 * picture. The first write copies that picture, reads then see the copy, and Apply hands it over
 * as the new drawn one.
 */
#include "platform/ui/map_view_texture.hpp"

#include <cmath>

namespace rorizar {

namespace {

std::uint32_t Byte(float v) {
  // Written as a negation so that NaN also gives 0 and never reaches lround. In range, 0.5 becomes
  // 127.5 and rounds to 128.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint32_t>(std::lround(v * 255.0f));
}

}  // namespace

Texture::Texture(int width, int height)
    : applied_(std::make_shared<const Picture>(width, height, 0u)) {}

Texture::Texture(std::shared_ptr<const Picture> picture)
    : applied_(picture ? std::move(picture) : std::make_shared<const Picture>()) {}

PixelColor Texture::Unpack(std::uint32_t argb) {
  return PixelColor{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                    static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(argb & 0xFF) / 255.0f,
                    static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
}

std::uint32_t Texture::Pack(const PixelColor& c) {
  return (Byte(c.a) << 24) | (Byte(c.r) << 16) | (Byte(c.g) << 8) | Byte(c.b);
}

std::vector<PixelColor> Texture::GetPixels() const {
  const auto& packed = Working().Pixels();
  std::vector<PixelColor> out;
  out.reserve(packed.size());
  for (std::uint32_t p : packed) out.push_back(Unpack(p));
  return out;
}

// Copies the whole picture, so its size carries over and a renderer still holding the old one sees
// no change.
Picture& Texture::Writable() {
  if (!working_) working_ = std::make_unique<Picture>(*applied_);
  return *working_;
}

bool Texture::SetPixels(const std::vector<PixelColor>& pixels) {
  if (pixels.size() != GetPixels32().size()) return false;
  auto& out = Writable().Pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = Pack(pixels[i]);
  return true;
}

bool Texture::SetPixels32(std::vector<std::uint32_t> pixels) {
  // A 2 × 3 texture takes exactly 6 values; this keeps the swapped-in vector matching the
  // picture's size.
  if (pixels.size() != GetPixels32().size()) return false;
  Writable().Pixels() = std::move(pixels);
  return true;
}

void Texture::Apply() {
  // Without a write since the last Apply, moving the null working copy would leave nothing to
  // draw.
  if (!working_) return;
  // The working copy becomes the drawn picture: a texture that is written once and then only drawn
  // holds its pixels once, and a later write starts a new working copy from it.
  applied_ = std::shared_ptr<const Picture>(std::move(working_));
}

}  // namespace rorizar
