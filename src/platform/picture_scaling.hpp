#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.hpp"

namespace rorizar {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The size of a `width` × `height` picture with its longer side brought down to `maxSide`, its
// proportions kept (no side below 1 px); a picture that already fits, or a `maxSide` of zero or
// less, keeps its size.
PictureSize FittedSize(int width, int height, int maxSide);

// The picture shrunk to FittedSize. Each pixel is the average of the pixels it covers, so stripes
// and text stay legible instead of breaking into moiré. A picture that already fits, or a
// `maxSide` of zero or less, comes back as a copy.
std::shared_ptr<Picture> ScaledToFit(const Picture& picture, int maxSide);

// ScaledToFit one source row at a time, for decoders that can hand over rows as they read them:
// only the fitted picture and one row of sums are ever held, never the whole source. Rows may
// come bottom row first or top row first, but in order; the result is the same either way, and
// the same as ScaledToFit of the whole picture.
class RowShrinker {
 public:
  RowShrinker(int width, int height, int maxSide);
  const PictureSize& Size() const { return out_; }
  // Row `y` of the source (0 is the bottom row): `width` pixels, 0xAARRGGBB.
  void AddRow(int y, const std::uint32_t* argb);
  // The fitted picture; the shrinker is spent afterwards.
  std::shared_ptr<Picture> Finish();
  // What the shrinker holds besides the fitted picture, in bytes.
  std::size_t WorkingBytes() const;

 private:
  void Flush();

  int width_;
  int height_;
  PictureSize out_;
  std::shared_ptr<Picture> picture_;
  std::vector<int> columnOf_;         // output column of every source column
  std::vector<std::uint32_t> spans_;  // source columns per output column
  std::vector<std::uint64_t> sums_;   // four channels per output column
  int row_ = -1;                      // the output row being summed
};

}  // namespace rorizar
