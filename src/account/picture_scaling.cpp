/*
 * Shrinks a picture by box averaging. The longer side sets one scale for both dimensions, then
 * each target pixel gets the mean of a rectangle of source pixels, whose rows and columns are
 * worked out separately by the same integer division. The source is left unchanged.
 */
#include "account/picture_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rorizar {
namespace {

// The source pixels a target row or column covers: [begin, end), never empty.
struct Span {
  int begin;
  int end;
};

Span Covered(int target, int targetSize, int sourceSize) {
  // Rounding down at shared edges leaves no gap or overlap when shrinking: 10 source pixels over 4
  // targets give [0,2), [2,5), [5,7) and [7,10). The product is 64-bit so that it cannot overflow
  // int.
  const auto begin = static_cast<int>(static_cast<std::int64_t>(target) * sourceSize / targetSize);
  auto end = static_cast<int>(static_cast<std::int64_t>(target + 1) * sourceSize / targetSize);
  end = std::clamp(end, begin + 1, sourceSize);
  return {begin, end};
}

}  // namespace

Picture AveragedToFit(const Picture& picture, int maxSide) {
  const int width = picture.Width();
  const int height = picture.Height();
  // A limit of zero or less means no limit.
  if (maxSide <= 0 || (width <= maxSide && height <= maxSide)) return picture;
  const double scale = static_cast<double>(maxSide) / std::max(width, height);
  // The lower bound keeps a thin side alive: 6000x2 at a limit of 1000 would otherwise round to a
  // height of 0.
  const int newWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxSide);
  const int newHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxSide);

  Picture scaled(newWidth, newHeight);
  for (int y = 0; y < newHeight; ++y) {
    const Span rows = Covered(y, newHeight, height);
    for (int x = 0; x < newWidth; ++x) {
      const Span columns = Covered(x, newWidth, width);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = rows.begin; sy < rows.end; ++sy) {
        for (int sx = columns.begin; sx < columns.end; ++sx) {
          const std::uint32_t argb = picture.GetPixel(sx, sy);
          for (int channel = 0; channel < 4; ++channel)
            sum[channel] += (argb >> (8 * channel)) & 0xFFu;
        }
      }
      const auto count = static_cast<std::uint64_t>(rows.end - rows.begin) *
                         static_cast<std::uint64_t>(columns.end - columns.begin);
      std::uint32_t argb = 0;
      for (int channel = 0; channel < 4; ++channel) {
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1. The
        // mean stays within 255, so it cannot spill into the next channel.
        argb |= static_cast<std::uint32_t>((sum[channel] + count / 2) / count) << (8 * channel);
      }
      scaled.SetPixel(x, y, argb);
    }
  }
  return scaled;
}

}  // namespace rorizar
