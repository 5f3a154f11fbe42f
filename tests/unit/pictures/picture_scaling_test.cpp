#include "platform/picture_scaling.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace rorizar
