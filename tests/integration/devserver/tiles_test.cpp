/*
 * Fetches map tiles from the development server, decodes them with the desktop picture code and
 * checks their size, colours and repeatability. It also checks which tile addresses lie outside
 * the grid and must be refused.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "devserver_fixture.hpp"
#include "platform/desktop/desktop_pictures.hpp"

namespace rorizar::devserver_test {
namespace {

using TilesTest = DevServerTest;

// The client draws the devserver's tiles as it would any tile service's: 256 × 256 PNG files,
// the same bytes for the same address, showing land, water and, from city zooms, streets.
TEST_F(TilesTest, TilesAreDeterministicPngPicturesOfLandWaterAndStreets) {
  DesktopPictures pictures;
  struct Case {
    const char* path;
    std::set<std::uint32_t> mustShow;
  };
  // Colours are written as alpha, red, green, blue, all fully opaque. They are compared exactly,
  // which works because PNG loses nothing.
  constexpr std::uint32_t kLand = 0xFFEEECE2, kWater = 0xFFA6CEE3, kRoad = 0xFFFACE92,
                          kStreet = 0xFFFFFFFF;
  const Case cases[] = {
      {"/tiles/0/0/0.png", {kLand, kWater}},
      {"/tiles/10/619/320.png", {kLand, kWater, kRoad}},
      {"/tiles/15/19809/10240.png", {kLand, kRoad, kStreet}},
  };
  // Equal pictures would collapse into one entry, so three entries at the end mean three different
  // tiles.
  std::set<std::string> bodies;
  for (const Case& c : cases) {
    const Reply first = Http().Get(c.path);
    ASSERT_EQ(first.status, 200) << c.path;
    EXPECT_EQ(first.contentType, "image/png") << c.path;
    EXPECT_EQ(Http().Get(c.path).body, first.body) << c.path << " is drawn the same every time";
    bodies.insert(first.body);
    std::string error;
    const auto picture = pictures.Decode(first.body, error);
    ASSERT_NE(picture, nullptr) << c.path << ": " << error;
    EXPECT_EQ(picture->Width(), 256);
    EXPECT_EQ(picture->Height(), 256);
    // Reduces the 65,536 pixels to the distinct colours among them; how much of the tile each one
    // covers is not checked.
    std::set<std::uint32_t> colours(picture->Pixels().begin(), picture->Pixels().end());
    for (std::uint32_t colour : c.mustShow) {
      EXPECT_TRUE(colours.count(colour)) << c.path << " lacks " << std::hex << colour;
    }
  }
  EXPECT_EQ(bodies.size(), 3u) << "different addresses show different ground";
  EXPECT_TRUE(Http().Get("/tiles/0/0/0.png").headers.count("cache-control"));
}

TEST_F(TilesTest, AddressesOutsideTheGridAreRefused) {
  // Zoom z has 2^z tiles along each side. Zoom 3 therefore allows 0 to 7 and refuses 8, and zoom
  // 20 ends at 1048575. Zoom 21 is refused even for tile 0/0, and numbers must be plain digits,
  // without sign, letters or exponent.
  const char* refused[] = {
      "/tiles/21/0/0.png", "/tiles/3/8/0.png",  "/tiles/3/0/8.png",
      "/tiles/3/0/-1.png", "/tiles/a/0/0.png",  "/tiles/3/0/1e2.png",
      "/tiles/-1/0/0.png", "/tiles/3/+1/0.png", "/tiles/20/1048576/0.png",
  };
  for (const char* path : refused) {
    EXPECT_EQ(Http().Get(path).status, 400) << path;
  }
  EXPECT_EQ(Http().Get("/tiles/20/1048575/1048575.png").status, 200) << "the last tile of the grid";
}

}  // namespace
}  // namespace rorizar::devserver_test
