/*
 * Converts between degrees and fractional tile coordinates. Both directions scale by the same
 * 2^zoom, so TileToGeo undoes ProjectToTile within the latitude limit, up to rounding.
 */
#include "platform/ui/map_projection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rorizar {

namespace {

double WorldTiles(int zoom) {
  return std::ldexp(1.0, zoom);
}

}  // namespace

TileCoordinates ProjectToTile(double longitude, double latitude, int zoom) {
  const double n = WorldTiles(zoom);
  const double lat = std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
  const double phi = lat * std::numbers::pi / 180.0;
  TileCoordinates tile;
  // Longitude is not wrapped here. At zoom 1, longitude 0 gives 180 / 360 * 2 = 1, the middle.
  tile.x = (longitude + 180.0) / 360.0 * n;
  tile.y = (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0 * n;
  return tile;
}

GeoPosition TileToGeo(TileCoordinates tile, int zoom) {
  const double n = WorldTiles(zoom);
  GeoPosition geo;
  geo.longitude = tile.x / n * 360.0 - 180.0;
  geo.latitude =
      std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * tile.y / n))) * 180.0 / std::numbers::pi;
  return geo;
}

}  // namespace rorizar
