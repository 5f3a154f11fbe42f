/*
 * Shrinks a picture by mapping each output pixel back to a block of source pixels, whose four
 * 8-bit channels are summed separately, averaged and packed again.
 */
#include "platform/picture_scaling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rorizar {

std::shared_ptr<Picture> ScaledToFit(const Picture& picture, int maxSide) {
  const int width = picture.Width();
  const int height = picture.Height();
  const int longer = std::max(width, height);
  if (maxSide <= 0 || longer <= maxSide) return std::make_shared<Picture>(picture);

  // Multiplying first, in 64 bits, keeps precision without overflow. The division truncates, so
  // 1000x3 fitted to 100 gives 100 by 0, and the height is raised to 1.
  const auto scaledSide = [&](int side) {
    return std::max(1, static_cast<int>(static_cast<long long>(side) * maxSide / longer));
  };
  const int outWidth = scaledSide(width);
  const int outHeight = scaledSide(height);
  auto out = std::make_shared<Picture>(outWidth, outHeight);
  for (int y = 0; y < outHeight; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * height / outHeight);
    // Blocks meet without gap or overlap: 5 rows into 2 give rows 0-1 and 2-4. Taking at least one
    // row keeps `count` above zero even when the source height is 0.
    const int y1 =
        std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * height / outHeight));
    for (int x = 0; x < outWidth; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * width / outWidth);
      const int x1 =
          std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * width / outWidth));
      std::array<std::uint64_t, 4> sum{};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t argb = picture.GetPixel(sx, sy);
          for (int c = 0; c < 4; ++c) sum[static_cast<std::size_t>(c)] += (argb >> (8 * c)) & 0xffu;
        }
      }
      const auto count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      std::uint32_t argb = 0;
      for (int c = 0; c < 4; ++c) {
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
        const auto channel = (sum[static_cast<std::size_t>(c)] + count / 2) / count;
        argb |= static_cast<std::uint32_t>(channel) << (8 * c);
      }
      out->SetPixel(x, y, argb);
    }
  }
  return out;
}

}  // namespace rorizar
