#include "machines/marker_picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rorizar {
namespace {

std::shared_ptr<Texture> Made(int w, int h, std::vector<std::uint32_t> pixels) {
  auto t = Texture::Create(w, h);
  EXPECT_TRUE(t->SetPixels32(std::move(pixels)));
  t->Apply();
  return t;
}

TEST(ShrunkTexture, EachPixelAveragesWhatItCoversWeightedByOpacity) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> block;  // a 2 × 2 block, shrunk to one pixel
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"opaque colours average", {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}, 0xFF404040u},
      // Transparent black beside a rim pixel lowers the opacity, not the colour: no dark fringe.
      {"a rim keeps its colour", {0xFF29D124u, 0x00000000u, 0x00000000u, 0x00000000u}, 0x4029D124u},
      {"half-transparent pixels weigh less",
       {0xFFFF0000u, 0x550000FFu, 0x00000000u, 0x00000000u},
       0x55BF0040u},
      {"all transparent stays transparent", {0x00FFFFFFu, 0x00FFFFFFu, 0, 0}, 0x00000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto shrunk = ShrunkTexture(Made(2, 2, c.block), 1);
    ASSERT_EQ(shrunk->width(), 1);
    ASSERT_EQ(shrunk->height(), 1);
    EXPECT_EQ(shrunk->picture()->GetPixel(0, 0), c.expected);
  }
}

TEST(ShrunkTexture, KeepsProportionsAndLeavesSmallOnesAlone) {
  // 4 × 2: the left half red, the right half blue, each column light below and dark above.
  std::vector<std::uint32_t> px = {0xFFC00000u, 0xFFC00000u, 0xFF0000C0u, 0xFF0000C0u,
                                   0xFF400000u, 0xFF400000u, 0xFF000040u, 0xFF000040u};
  const auto source = Made(4, 2, px);
  const auto halved = ShrunkTexture(source, 2);
  ASSERT_EQ(halved->width(), 2);
  ASSERT_EQ(halved->height(), 1);
  EXPECT_EQ(halved->picture()->GetPixel(0, 0), 0xFF800000u);
  EXPECT_EQ(halved->picture()->GetPixel(1, 0), 0xFF000080u);
  // Three source columns into two: every source pixel still counts once.
  const auto odd = ShrunkTexture(Made(3, 1, {0xFF000000u, 0xFF000000u, 0xFF0000FFu}), 2);
  ASSERT_EQ(odd->width(), 2);
  EXPECT_EQ(odd->picture()->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(odd->picture()->GetPixel(1, 0), 0xFF000080u);

  EXPECT_EQ(ShrunkTexture(source, 4), source) << "already fits";
  EXPECT_EQ(ShrunkTexture(source, 0), source) << "no size asked";
  EXPECT_EQ(ShrunkTexture(nullptr, 8), nullptr);
}

}  // namespace
}  // namespace rorizar
