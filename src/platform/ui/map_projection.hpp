#pragma once

namespace rorizar {

// Web Mercator on 256-pixel tiles, the projection of every raster tile service. Tile coordinates
// count whole tiles from the top-left corner of the world at a zoom level: x grows eastward, y
// southward, and the world is 2^zoom tiles wide. One function serves the marker grouping, the
// drawing and the hit tests, so a marker is grouped exactly where it is drawn and tapped.
struct TileCoordinates {
  double x = 0;
  double y = 0;
};

struct GeoPosition {
  double latitude = 0;
  double longitude = 0;
};

inline constexpr int kTileSizePixels = 256;
// Beyond this latitude the projection runs off to infinity; positions are clamped to it.
inline constexpr double kMaxMercatorLatitude = 85.05112877980659;

TileCoordinates ProjectToTile(double longitude, double latitude, int zoom);
GeoPosition TileToGeo(TileCoordinates tile, int zoom);

}  // namespace rorizar
