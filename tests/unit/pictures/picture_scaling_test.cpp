#include "platform/picture_scaling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>

namespace rorizar {
namespace {

TEST(ScaledToFit, TheLongerSideFitsAndTheProportionsStay) {
  struct Case {
    int width, height, maxSide;
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {2048, 2048, 1688, 1688, 1688}, {4000, 1000, 1000, 1000, 250}, {1000, 4000, 1000, 250, 1000},
      {5000, 1, 100, 100, 1},     // a thin strip keeps one row, never none
      {300, 200, 300, 300, 200},  // fits already: a copy
      {300, 200, 0, 300, 200},    // no limit
  };
  for (const auto& c : cases) {
    const Picture source(c.width, c.height, 0xff102030u);
    const auto scaled = ScaledToFit(source, c.maxSide);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), c.expectedWidth)
        << c.width << "x" << c.height << " to " << c.maxSide;
    EXPECT_EQ(scaled->Height(), c.expectedHeight)
        << c.width << "x" << c.height << " to " << c.maxSide;
    EXPECT_EQ(scaled->GetPixel(scaled->Width() - 1, scaled->Height() - 1), 0xff102030u);
  }
}

// Each pixel is the average of what it covers: fine stripes become their mean grey, not moiré
// of whichever stripe a sample happened to hit; alpha is averaged like the colours.
TEST(ScaledToFit, EachPixelIsTheAverageOfThePixelsItCovers) {
  Picture stripes(400, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) stripes.SetPixel(x, y, x % 2 == 0 ? 0xffffffffu : 0x00000000u);
  }
  const auto scaled = ScaledToFit(stripes, 100);
  ASSERT_EQ(scaled->Width(), 100);
  ASSERT_EQ(scaled->Height(), 50);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{50, 25}, std::pair{99, 49}}) {
    const std::uint32_t argb = scaled->GetPixel(x, y);
    for (int channel = 0; channel < 4; ++channel) {
      EXPECT_EQ((argb >> (8 * channel)) & 0xffu, 128u) << std::hex << argb;
    }
  }
}

// The plain definition: each output pixel averages the source block it covers, rounded.
std::uint32_t BlockAverage(const Picture& source, int outWidth, int outHeight, int x, int y) {
  const int w = source.Width();
  const int h = source.Height();
  const int x0 = static_cast<int>(static_cast<long long>(x) * w / outWidth);
  const int x1 = static_cast<int>(static_cast<long long>(x + 1) * w / outWidth);
  const int y0 = static_cast<int>(static_cast<long long>(y) * h / outHeight);
  const int y1 = static_cast<int>(static_cast<long long>(y + 1) * h / outHeight);
  std::array<std::uint64_t, 4> sum{};
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      for (int c = 0; c < 4; ++c) sum[c] += (source.GetPixel(sx, sy) >> (8 * c)) & 0xffu;
    }
  }
  const auto count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
  std::uint32_t argb = 0;
  for (int c = 0; c < 4; ++c)
    argb |= static_cast<std::uint32_t>((sum[c] + count / 2) / count) << (8 * c);
  return argb;
}

// Decoders feed rows as they read them, top row first for most formats: the shrinker must give
// every block its own rows whatever the order, including sizes that do not divide evenly.
TEST(RowShrinker, RowsInEitherOrderGiveTheBlockAverages) {
  struct Case {
    int width, height, maxSide;
  };
  const Case cases[] = {{97, 61, 10}, {64, 64, 64}, {300, 7, 29}, {5, 300, 3}, {1000, 1, 7}};
  std::mt19937 random(11);
  for (const auto& c : cases) {
    Picture source(c.width, c.height);
    for (auto& pixel : source.Pixels()) pixel = random();
    for (const bool topFirst : {false, true}) {
      RowShrinker shrinker(c.width, c.height, c.maxSide);
      for (int i = 0; i < c.height; ++i) {
        const int y = topFirst ? c.height - 1 - i : i;
        shrinker.AddRow(y, source.Pixels().data() + static_cast<std::size_t>(y) * c.width);
      }
      const auto shrunk = shrinker.Finish();
      const auto whole = ScaledToFit(source, c.maxSide);
      ASSERT_EQ(shrunk->Width(), whole->Width());
      ASSERT_EQ(shrunk->Height(), whole->Height());
      for (int y = 0; y < shrunk->Height(); ++y) {
        for (int x = 0; x < shrunk->Width(); ++x) {
          const std::uint32_t expected =
              BlockAverage(source, shrunk->Width(), shrunk->Height(), x, y);
          ASSERT_EQ(shrunk->GetPixel(x, y), expected)
              << c.width << "x" << c.height << " to " << c.maxSide << " at " << x << "," << y
              << (topFirst ? " top first" : " bottom first");
          ASSERT_EQ(whole->GetPixel(x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace rorizar
