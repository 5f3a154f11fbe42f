/*
 * Shrinks a picture by adding the source pixels that fall in each output cell, channel by channel,
 * then dividing by their number. The constructor maps columns to cells once; AddRow adds a row
 * into the sums for one output row, and Flush turns these into pixels when the output row changes.
 * Finish must come last, since nothing else flushes the final output row.
 */
#include "platform/picture_scaling.hpp"

#include <algorithm>

namespace rorizar {
namespace {

// The output index whose source range [i * from / to, (i + 1) * from / to) holds `source`; with
// `to` <= `from` these ranges cover the source exactly once.
int BucketOf(int source, int from, int to) {
  // Agrees with the rounded-down BucketStart: for 5 to 2, sources 0 and 1 give 0 and 2 to 4 give
  // 1, and BucketStart(1) is 2. A plain source * to / from would put source 2 in bucket 0.
  return static_cast<int>((static_cast<long long>(source + 1) * to - 1) / from);
}

int BucketStart(int bucket, int from, int to) {
  return static_cast<int>(static_cast<long long>(bucket) * from / to);
}

}  // namespace

PictureSize FittedSize(int width, int height, int maxSide) {
  const int longer = std::max(width, height);
  if (maxSide <= 0 || longer <= maxSide) return {width, height};
  const auto scaledSide = [&](int side) {
    // Widened so the product cannot overflow an int; 4000 x 3 at 1000 gives 1000 x 1, as 3 * 1000
    // / 4000 rounds down to 0.
    return std::max(1, static_cast<int>(static_cast<long long>(side) * maxSide / longer));
  };
  return {scaledSide(width), scaledSide(height)};
}

RowShrinker::RowShrinker(int width, int height, int maxSide)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      out_(FittedSize(width_, height_, maxSide)) {
  picture_ = std::make_shared<Picture>(out_.width, out_.height);
  columnOf_.resize(static_cast<std::size_t>(width_));
  spans_.assign(static_cast<std::size_t>(out_.width), 0);
  for (int x = 0; x < width_; ++x) {
    const int column = BucketOf(x, width_, out_.width);
    columnOf_[static_cast<std::size_t>(x)] = column;
    ++spans_[static_cast<std::size_t>(column)];
  }
  sums_.assign(static_cast<std::size_t>(out_.width) * 4, 0);
}

std::size_t RowShrinker::WorkingBytes() const {
  return columnOf_.size() * sizeof(int) + spans_.size() * sizeof(std::uint32_t) +
         sums_.size() * sizeof(std::uint64_t);
}

void RowShrinker::AddRow(int y, const std::uint32_t* argb) {
  if (y < 0 || y >= height_ || !picture_) return;
  const int row = BucketOf(y, height_, out_.height);
  // Source rows of one output row must be adjacent: coming back to a flushed row would overwrite
  // it with an average of partial sums.
  if (row != row_) {
    Flush();
    row_ = row;
  }
  for (int x = 0; x < width_; ++x) {
    const std::uint32_t pixel = argb[x];
    std::uint64_t* sum =
        &sums_[static_cast<std::size_t>(columnOf_[static_cast<std::size_t>(x)]) * 4];
    sum[0] += pixel & 0xffu;
    sum[1] += (pixel >> 8) & 0xffu;
    sum[2] += (pixel >> 16) & 0xffu;
    sum[3] += pixel >> 24;
  }
}

void RowShrinker::Flush() {
  if (row_ < 0) return;
  // Counted from the bucket bounds, not from the rows received, so each source row must be added
  // exactly once.
  const int rows =
      BucketStart(row_ + 1, height_, out_.height) - BucketStart(row_, height_, out_.height);
  for (int x = 0; x < out_.width; ++x) {
    const auto count = static_cast<std::uint64_t>(spans_[static_cast<std::size_t>(x)]) *
                       static_cast<std::uint64_t>(rows);
    std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * 4];
    std::uint32_t argb = 0;
    for (int c = 0; c < 4; ++c) {
      // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3.
      const std::uint64_t channel = count == 0 ? 0 : (sum[c] + count / 2) / count;
      argb |= static_cast<std::uint32_t>(channel) << (8 * c);
      sum[c] = 0;
    }
    picture_->SetPixel(x, row_, argb);
  }
  row_ = -1;
}

std::shared_ptr<Picture> RowShrinker::Finish() {
  Flush();
  return std::move(picture_);
}

std::shared_ptr<Picture> ScaledToFit(const Picture& picture, int maxSide) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (maxSide <= 0 || std::max(width, height) <= maxSide) return std::make_shared<Picture>(picture);
  RowShrinker shrinker(width, height, maxSide);
  const std::uint32_t* pixels = picture.Pixels().data();
  for (int y = 0; y < height; ++y) {
    shrinker.AddRow(y, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  return shrinker.Finish();
}

}  // namespace rorizar
