/*
 * Shrinks a picture by averaging blocks of source pixels. Each output pixel maps to a rectangle of
 * the source, whose opacity and opacity-weighted colours are summed first and divided once at the
 * end. The source is only read: the result is a new texture, or the same shared one when nothing
 * needs shrinking.
 */
#include "machines/marker_picture.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/picture_scaling.hpp"

namespace rorizar {

namespace {

// Source pixels [Start(i), Start(i + 1)) make output pixel i: every source pixel counts once.
int Start(int i, int from, int to) {
  // Multiplied in 64 bits before dividing, so large sides cannot overflow. From 10 to 4 the starts
  // are 0, 2, 5, 7, 10.
  return static_cast<int>(static_cast<std::int64_t>(i) * from / to);
}

}  // namespace

std::shared_ptr<Texture> ShrunkTexture(const std::shared_ptr<Texture>& texture, int maxSide) {
  if (!texture) return nullptr;
  const Picture& source = *texture->picture();
  const int w = source.Width();
  const int h = source.Height();
  if (maxSide < 1 || std::max(w, h) <= maxSide) return texture;
  const PictureSize size = FittedSize(w, h, maxSide);
  auto out = std::make_shared<Picture>(size.width, size.height);
  const std::vector<std::uint32_t>& in = source.Pixels();
  for (int oy = 0; oy < size.height; ++oy) {
    const int y0 = Start(oy, h, size.height);
    // At least one row, so `count` is never zero.
    const int y1 = std::max(y0 + 1, Start(oy + 1, h, size.height));
    for (int ox = 0; ox < size.width; ++ox) {
      const int x0 = Start(ox, w, size.width);
      const int x1 = std::max(x0 + 1, Start(ox + 1, w, size.width));
      std::uint64_t alpha = 0;
      std::uint64_t red = 0;
      std::uint64_t green = 0;
      std::uint64_t blue = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::uint32_t p = in[static_cast<std::size_t>(y) * w + x];
          const std::uint64_t a = p >> 24;
          alpha += a;
          red += a * ((p >> 16) & 0xFF);
          green += a * ((p >> 8) & 0xFF);
          blue += a * (p & 0xFF);
        }
      }
      const auto count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
      std::uint32_t argb = 0;
      // A wholly transparent block stays 0, which also avoids dividing by zero.
      if (alpha > 0) {
        const auto channel = [&](std::uint64_t weighted) {
          return static_cast<std::uint32_t>((weighted + alpha / 2) / alpha);
        };
        // One opaque red pixel among three clear ones gives opacity (255 + 2) / 4 = 64, yet red
        // stays 255.
        argb = (static_cast<std::uint32_t>((alpha + count / 2) / count) << 24) |
               (channel(red) << 16) | (channel(green) << 8) | channel(blue);
      }
      out->SetPixel(ox, oy, argb);
    }
  }
  return std::make_shared<Texture>(std::move(out));
}

}  // namespace rorizar
