/*
 * Checks how a marker group draws its member count onto its image, words that count in Russian and
 * English, and places its own marker. The drawing tests build a small digit sheet whose red
 * channel identifies the digit, fill a group with markers, call Apply and then read back the
 * pixels of the group marker's texture. Expected positions and colours are worked out by hand from
 * the cell size and the image size. The remaining tests cover the noun forms and the centre, tile
 * position and label that result from adding members.
 */
#include "machines/marker_group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/map_projection.hpp"
#include "tests/unit/machines/addresses_fixture.hpp"

namespace rorizar::machines_test {
namespace {

constexpr std::uint32_t kBlue = 0xFF0000FFu;

// A digit sheet of 4 × 6 cells: digit index i has red 20·(i + 1); its two left columns are
// opaque, the two right ones half transparent.
std::shared_ptr<Texture> DigitSheet() {
  auto sheet = Texture::Create(20, 12);
  std::vector<std::uint32_t> pixels(20 * 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Digit index i stands for the digit i + 1, and index 9 for zero. At x 17, y 2 this gives 17
      // / 4 + 5 = 9, the zero cell with red 200.
      const int index = (x / 4) + (y < 6 ? 5 : 0);  // rows from the bottom: 6 … 0 below
      const std::uint32_t alpha = (x % 4) < 2 ? 0xFFu : 0x80u;
      const auto red = static_cast<std::uint32_t>(20 * (index + 1));
      // Green is full and blue is zero in every cell, so on a blue image the blue that remains
      // shows how much of the background comes through.
      pixels[static_cast<std::size_t>(x + y * 20)] = (alpha << 24) | (red << 16) | 0x00FF00u;
    }
  }
  sheet->SetPixels32(std::move(pixels));
  sheet->Apply();
  return sheet;
}

std::shared_ptr<Texture> Plain(int w, int h, std::uint32_t argb) {
  auto texture = Texture::Create(w, h);
  texture->SetPixels32(std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), argb));
  texture->Apply();
  return texture;
}

// The colour a sheet pixel of digit index `index` leaves on opaque blue: opaque columns replace
// it, half-transparent ones mix about half and half.
void ExpectDigitPixel(std::uint32_t actual, int index, bool opaque) {
  const int red = 20 * (index + 1);
  const int a = static_cast<int>((actual >> 24) & 0xFF),
            r = static_cast<int>((actual >> 16) & 0xFF);
  const int g = static_cast<int>((actual >> 8) & 0xFF), b = static_cast<int>(actual & 0xFF);
  // The image underneath is opaque, so blending a half-transparent pixel must not lower the alpha.
  EXPECT_EQ(a, 255);
  if (opaque) {
    EXPECT_EQ(r, red);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 0);
  } else {
    // The sheet's alpha 0x80 is 128 of 255. For index 1 red 40 becomes 40 · 128 / 255 = 20, and
    // the tolerance of 1 leaves room for either way of rounding.
    EXPECT_NEAR(r, red * 128 / 255, 1);
    EXPECT_NEAR(g, 128, 1);
    EXPECT_NEAR(b, 255 - 128, 1);
  }
}

class MarkerGroupTest : public AddressesTest {
 protected:
  // The map view is looked up through the client, so Start() has to run first.
  MarkerGroupTest() {
    Start();
    map = client->Get<MapView>("AddressesScreen/Map/MapView");
  }
  // A group of `count` markers on `background`.
  MarkerGroup Group(std::size_t count, std::shared_ptr<Texture> background, int zoom = 12) {
    MarkerGroup group(*map, zoom, std::move(background));
    for (std::size_t i = 0; i < count; ++i) {
      // Members sit 0.0001 degrees of longitude apart, so their positions differ; the drawing
      // tests depend only on how many there are.
      group.Add(map->markers().Create(56.25 + 0.0001 * static_cast<double>(i), 58.01));
    }
    return group;
  }
  MapView* map = nullptr;
};

TEST_F(MarkerGroupTest, TwelveIsDrawnCentredFromTheSheetsUpperRowOverACopyOfTheImage) {
  const auto background = Plain(40, 20, kBlue);
  MarkerGroup group = Group(12, background);
  group.Apply(*DigitSheet());
  const auto& drawn = group.instance->texture();
  ASSERT_NE(drawn, background);
  // The background may be shared between groups, so drawing has to leave its pixels as they were.
  EXPECT_EQ(background->GetPixels32(), std::vector<std::uint32_t>(40 * 20, kBlue));
  const std::vector<std::uint32_t>& c = drawn->GetPixels32();
  // Two cells of 4 × 6 centred in 40 × 20: from x 16 and y 7.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const std::uint32_t pixel = c[static_cast<std::size_t>(x + y * 40)];
      // Two cells take 8 × 6 pixels, leaving (40 − 8) / 2 = 16 columns at each side and (20 − 6) /
      // 2 = 7 rows above and below.
      const bool inside = x >= 16 && x < 24 && y >= 7 && y < 13;
      if (!inside) {
        EXPECT_EQ(pixel, kBlue);
        continue;
      }
      const int digitIndex = x < 20 ? 0 : 1;  // "1", then "2"
      // The digits are drawn at the sheet's own size, so the two opaque and two half-transparent
      // columns repeat every 4 pixels: x 17 is opaque, x 18 is not.
      ExpectDigitPixel(pixel, digitIndex, (x - 16) % 4 < 2);
    }
  }
}

TEST_F(MarkerGroupTest, ZeroTakesTheFifthCellOfTheLowerRow) {
  MarkerGroup group = Group(10, Plain(40, 20, kBlue));
  group.Apply(*DigitSheet());
  const std::vector<std::uint32_t>& c = group.instance->texture()->GetPixels32();
  // The second digit of 10 begins at x 20, and zero has index 9, so red 200 is expected there
  // against 20 for the "1" at x 16.
  ExpectDigitPixel(c[static_cast<std::size_t>(20 + 7 * 40)], 9, true);
  ExpectDigitPixel(c[static_cast<std::size_t>(16 + 7 * 40)], 0, true);
}

TEST_F(MarkerGroupTest, DigitsWiderThanTheImageAreShrunkToFitAndAllShown) {
  // 123 needs 12 × 6 pixels; the image is 8 × 8: each digit becomes 2 × 4, from x 1 and y 2.
  MarkerGroup group = Group(123, Plain(8, 8, kBlue));
  // Without a height the digits may use the full width: the scale is 8 / 12, so 4 becomes 2.67,
  // cut to 2, and 6 becomes 4.
  group.Apply(*DigitSheet());
  const std::vector<std::uint32_t>& c = group.instance->texture()->GetPixels32();
  ASSERT_EQ(c.size(), 64u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The leftmost column of a shrunk digit still comes from the opaque half of its cell. The
    // three digits start at x 1, 3 and 5.
    ExpectDigitPixel(c[static_cast<std::size_t>(1 + 2 * k + 2 * 8)], k, true);
  }
  EXPECT_EQ(c[0], kBlue);
  EXPECT_EQ(c[7 + 7 * 8], kBlue);
}

TEST_F(MarkerGroupTest, DigitsOfAGivenHeightAreScaledUpAndStayClearOfTheRim) {
  struct Case {
    std::size_t count;
    float height;
    int digitWidth, digitHeight;  // what one cell of 4 × 6 becomes in a 40 × 40 image
  };
  const std::vector<Case> cases = {
      {7, 0.6f, 16, 24},    // 24 pixels high: four times the sheet
      {12, 0.6f, 16, 24},   // two digits still fit 80 % of the width
      {123, 0.6f, 10, 16},  // three are held to it: 32 pixels over three cells
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    MarkerGroup group = Group(c.count, Plain(40, 40, kBlue));
    group.Apply(*DigitSheet(), c.height);
    const std::vector<std::uint32_t>& pixels = group.instance->texture()->GetPixels32();
    // The bounds start inside out, so the first drawn pixel sets all four. If nothing were drawn,
    // the height would come out as −40 and the size checks would fail.
    int x0 = 40, x1 = -1, y0 = 40, y1 = -1;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Even a half-transparent digit pixel carries green, so it never equals the plain blue.
        if (pixels[static_cast<std::size_t>(x + y * 40)] == kBlue) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    const int digits = static_cast<int>(std::to_string(c.count).size());
    EXPECT_EQ(y1 - y0 + 1, c.digitHeight);
    EXPECT_EQ(x1 - x0 + 1, digits * c.digitWidth);
    // Centred.
    EXPECT_LE(std::abs((x0 + x1) - 39), 1);
    // A centred box in pixels 0 to 39 has bounds adding up to 39, such as 8 and 31 for a height of
    // 24. An odd remainder shifts the sum by one.
    EXPECT_LE(std::abs((y0 + y1) - 39), 1);
  }
}

// The Russian form follows the last digit, except that numbers ending in 11 to 14 take the form
// used with 5: hence 21 and 101 go with 1, but 111 does not. In English only 1 is singular.
TEST(GroupTexts, CountsTakeTheNounFormTheirNumberAsksFor) {
  struct Case {
    std::size_t count;
    const char* russian;
    const char* english;
  };
  const std::vector<Case> cases = {
      {1, "1 водомат", "1 machine"},
      {2, "2 водомата", "2 machines"},
      {4, "4 водомата", "4 machines"},
      {5, "5 водоматов", "5 machines"},
      {11, "11 водоматов", "11 machines"},
      {12, "12 водоматов", "12 machines"},
      {14, "14 водоматов", "14 machines"},
      {20, "20 водоматов", "20 machines"},
      {21, "21 водомат", "21 machines"},
      {22, "22 водомата", "22 machines"},
      {25, "25 водоматов", "25 machines"},
      {101, "101 водомат", "101 machines"},
      {111, "111 водоматов", "111 machines"},
      {112, "112 водоматов", "112 machines"},
      {1004, "1004 водомата", "1004 machines"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupDataText(c.count), c.russian);
    EXPECT_EQ(GroupDataText(c.count, true), c.english);
  }
}

TEST_F(MarkerGroupTest, AddingMovesTheMarkerToTheMembersMeanAndLabelsTheCount) {
  MarkerGroup group(*map, 14, nullptr);
  EXPECT_EQ(group.instance->align(), MarkerAlign::Center);
  EXPECT_EQ(group.instance->zoomRange(), (MarkerZoomRange{14, 14, 1, 20}));
  const std::vector<Vec2> positions = {{56.2f, 58.0f}, {56.3f, 58.1f}, {56.31f, 58.2f}};
  for (const Vec2& p : positions) group.Add(map->markers().Create(p.x, p.y));
  // The sum runs in the order of adding and is divided once, all in single precision, because the
  // comparison below is exact and another order could round differently.
  const float meanX = (positions[0].x + positions[1].x + positions[2].x) / 3.0f;
  const float meanY = (positions[0].y + positions[1].y + positions[2].y) / 3.0f;
  EXPECT_EQ(group.center.x, meanX);
  EXPECT_EQ(group.center.y, meanY);
  EXPECT_EQ(group.instance->position().x, meanX);
  // The tile position is the projection of the mean position at the group's zoom, not a mean of
  // the members' tile positions.
  const TileCoordinates tile = ProjectToTile(meanX, meanY, 14);
  EXPECT_EQ(group.tilePositionX, tile.x);
  EXPECT_EQ(group.tilePositionY, tile.y);
  EXPECT_EQ(group.instance->label, "Водоматов в группе:3\n");
  EXPECT_EQ(GroupDataText(12), "12 водоматов");
}

}  // namespace
}  // namespace rorizar::machines_test
