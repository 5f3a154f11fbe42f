/*
 * Checks the conversion between degrees of longitude and latitude and fractional tile coordinates,
 * where zoom z spans 2^z tiles on both axes and (0, 0) is the north-west corner. Forward results
 * are compared with values worked out by hand, then across neighbouring zooms, and the inverse is
 * checked by a round trip.
 */
#include "platform/ui/map_projection.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace rorizar {
namespace {

struct KnownPoint {
  const char* name;
  double longitude;
  double latitude;
  int zoom;
  double x;
  double y;
};

// Points whose tile coordinates follow from the projection's definition alone: the world's centre,
// its corners and the date line.
TEST(MapProjection, KnownPointsLandOnTheirTiles) {
  const KnownPoint points[] = {
      {"origin at zoom 0", 0, 0, 0, 0.5, 0.5},
      {"origin at zoom 3", 0, 0, 3, 4.0, 4.0},
      {"north-west corner", -180, kMaxMercatorLatitude, 5, 0.0, 0.0},
      {"south-east corner", 180, -kMaxMercatorLatitude, 5, 32.0, 32.0},
      {"date line east", 180, 0, 1, 2.0, 1.0},
  };
  for (const KnownPoint& p : points) {
    const TileCoordinates t = ProjectToTile(p.longitude, p.latitude, p.zoom);
    EXPECT_NEAR(t.x, p.x, 1e-9) << p.name;
    EXPECT_NEAR(t.y, p.y, 1e-9) << p.name;
  }
}

TEST(MapProjection, OneZoomUpDoublesTileCoordinates) {
  for (int z = 3; z < 20; ++z) {
    const TileCoordinates a = ProjectToTile(37.6173, 55.7558, z);
    const TileCoordinates b = ProjectToTile(37.6173, 55.7558, z + 1);
    // Doubling a double changes its exponent and leaves its digits alone, so this can be held to a
    // few units in the last place instead of a chosen tolerance.
    EXPECT_DOUBLE_EQ(b.x, 2 * a.x) << z;
    EXPECT_DOUBLE_EQ(b.y, 2 * a.y) << z;
  }
}

TEST(MapProjection, LatitudesBeyondTheMercatorLimitAreClamped) {
  // The Mercator formula runs off to infinity at the pole; clamping the latitude first puts the
  // point on the top edge, y = 0.
  const TileCoordinates pole = ProjectToTile(0, 90, 4);
  EXPECT_TRUE(std::isfinite(pole.y));
  EXPECT_NEAR(pole.y, 0.0, 1e-9);
}

TEST(MapProjection, TileToGeoInvertsTheProjection) {
  const TileCoordinates t = ProjectToTile(-73.9857, 40.7484, 15);
  const GeoPosition g = TileToGeo(t, 15);
  EXPECT_NEAR(g.longitude, -73.9857, 1e-9);
  EXPECT_NEAR(g.latitude, 40.7484, 1e-9);
}

}  // namespace
}  // namespace rorizar
