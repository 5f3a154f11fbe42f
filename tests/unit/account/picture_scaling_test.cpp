#include <gtest/gtest.h>

#include "account/picture_scaling.hpp"

namespace rorizar {
namespace {

TEST(AveragedToFit, EachNewPixelAveragesTheBlockItCoversChannelByChannel) {
  // 4 x 2: the left half black-ish and opaque, the right half a colour at half alpha, with one
  // odd pixel in each half so that the average is not just one of its inputs.
  Picture picture(4, 2, 0xFF000000u);
  picture.SetPixel(1, 1, 0xFF804020u);
  for (int x = 2; x < 4; ++x) {
    for (int y = 0; y < 2; ++y) picture.SetPixel(x, y, 0x80FF8000u);
  }
  picture.SetPixel(3, 0, 0x80FF8040u);
  const Picture scaled = AveragedToFit(picture, 2);
  ASSERT_EQ(scaled.Width(), 2);
  ASSERT_EQ(scaled.Height(), 1);
  EXPECT_EQ(scaled.GetPixel(0, 0), 0xFF201008u);  // (0x80 + 3 * 0) / 4 and so on, rounded
  EXPECT_EQ(scaled.GetPixel(1, 0), 0x80FF8010u);
}

TEST(AveragedToFit, KeepsTheProportionsAndLeavesAFittingPictureAlone) {
  const struct {
    int width, height, maxSide, newWidth, newHeight;
  } cases[] = {
      {660, 30, 600, 600, 27}, {30, 900, 600, 20, 600}, {700, 700, 600, 600, 600},
      {600, 10, 600, 600, 10}, {1000, 1, 600, 600, 1},  {5, 3, 600, 5, 3},
      {3, 2, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const Picture scaled = AveragedToFit(Picture(c.width, c.height, 0xFF123456u), c.maxSide);
    EXPECT_EQ(scaled.Width(), c.newWidth) << c.width << "x" << c.height;
    EXPECT_EQ(scaled.Height(), c.newHeight) << c.width << "x" << c.height;
    EXPECT_EQ(scaled.GetPixel(scaled.Width() - 1, scaled.Height() - 1), 0xFF123456u);
  }
}

}  // namespace
}  // namespace rorizar
