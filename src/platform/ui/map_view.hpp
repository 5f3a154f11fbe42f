#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/component.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/map_projection.hpp"
#include "platform/ui/map_view_location.hpp"
#include "platform/ui/map_view_marker.hpp"
#include "platform/ui/map_view_markers.hpp"
#include "platform/ui/map_view_texture.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

struct Platform;

// A tiled map with markers, filling its view's rectangle. The model lives here and works with no
// display at all: zoom and centre, the markers and their hit tests, screen points and the tiles
// that cover the view are all computed from the view's rectangle. The desktop draws it (tiles
// fetched from a tile service, then the markers) and feeds it drags, wheel turns and taps.
//
// Screen points are in root coordinates, like View::RectInRoot: layout units, y upward. Tiles
// and marker images are drawn at kPixelsPerUnit of their pixels to a layout unit, as a phone's
// dense screen shows them: a 256-pixel tile spans 128 units, a 96-pixel marker 48 (times its
// scale). Positions go through ProjectToTile only, so a marker is drawn, tapped and grouped at
// exactly the same place.
class MapView final : public Component {
  RORIZAR_COMPONENT(MapView)
 public:
  static constexpr int kMinZoom = 3;
  static constexpr int kMaxZoom = 20;
  static constexpr float kPixelsPerUnit = 2;
  // A tile's side in layout units.
  static constexpr double kTileUnits = kTileSizePixels / double{kPixelsPerUnit};

  MapView();
  ~MapView() override;

  // The map view of the current scene, or null while there is none.
  static MapView* Instance();

  // Layout fields: where the map starts, and the default marker image (a file of the layout;
  // empty or unreadable: a pin drawn by the client).
  std::int32_t startZoom = 11;
  double startLatitude = 55.7558;
  double startLongitude = 37.6173;
  std::string defaultMarkerImage;

  // Zoom levels are whole, from kMinZoom to kMaxZoom; other values are clamped. Changing it
  // keeps the centre and raises onZoomChanged.
  int zoom() const { return zoom_; }
  void SetZoom(int zoom);
  // Button handlers: one level closer, one level farther.
  void ZoomIn() { SetZoom(zoom_ + 1); }
  void ZoomOut() { SetZoom(zoom_ - 1); }
  BOOST_DESCRIBE_CLASS(MapView, (),
                       (startZoom, startLatitude, startLongitude, defaultMarkerImage, ZoomIn,
                        ZoomOut),
                       (), ())

  // The geographic position at the middle of the view. Latitudes are clamped to the projection's
  // limit, longitudes brought into -180 … 180. Raises onCenterChanged when it changes.
  GeoPosition center() const { return center_; }
  void SetCenter(GeoPosition center);
  void SetCenter(double latitude, double longitude) { SetCenter(GeoPosition{latitude, longitude}); }

  Signal<> onCenterChanged;
  Signal<> onZoomChanged;
  // A tap that hit no marker.
  Signal<> onMapClick;

  MarkerManager& markers() { return markers_; }
  const MarkerManager& markers() const { return markers_; }
  MapLocationMarker& location() { return location_; }

  // The image of markers made without one.
  const std::shared_ptr<Texture>& DefaultMarkerTexture() const;

  // The view's rectangle in root coordinates.
  Rect ViewRect() const;
  // Geographic position to screen point and back, at the current zoom and centre. Positions on
  // the far side of the date line are taken on the copy of the world nearest the centre.
  Vec2 GeoToScreen(double longitude, double latitude) const;
  GeoPosition ScreenToGeo(Vec2 point) const;
  static TileCoordinates GeoToTile(double longitude, double latitude, int zoom) {
    return ProjectToTile(longitude, latitude, zoom);
  }
  // Whether a geographic position lies inside the view's rectangle.
  bool InsideView(double longitude, double latitude) const;

  // Input, in root coordinates. Pan moves the map with the pointer: content follows the finger.
  void Pan(Vec2 delta);
  // A marker under the point (the topmost drawn), or null.
  std::shared_ptr<MapMarker> MarkerAt(Vec2 point);
  // A tap: the marker under it gets its click, else the map raises onMapClick. True when a
  // marker was hit.
  bool Tap(Vec2 point);

  // What a frame draws.
  struct DrawnMarker {
    MapMarker* marker;
    Rect rect;  // the image's rectangle in root coordinates
    std::shared_ptr<const Picture> picture;
  };
  // The markers shown at the current zoom whose image reaches into the view, bottom first.
  // Appends to `out`, which is cleared first; found through the index, so the cost follows
  // what is drawn, not how many markers there are.
  void VisibleMarkers(std::vector<DrawnMarker>& out);
  struct VisibleTile {
    int zoom;
    int x;  // wrapped into the world: the tile's address
    int y;
    Rect rect;  // where it is drawn, in root coordinates
  };
  // The tiles that cover the view at the current zoom, row by row from the top. Rows beyond
  // the world's north or south edge are left out (the background shows there).
  void VisibleTiles(std::vector<VisibleTile>& out) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  TileCoordinates CenterTile() const;
  Vec2 TileToScreen(double tileX, double tileY, const TileCoordinates& center,
                    const Rect& rect) const;

  int zoom_ = 11;
  GeoPosition center_{55.7558, 37.6173};
  MarkerManager markers_;
  MapLocationMarker location_;
  std::shared_ptr<Texture> defaultTexture_;
  std::vector<MarkerIndex::Found> found_;
};

// A map pin drawn by the client, for markers without an image when the layout gives none.
const std::shared_ptr<Texture>& BuiltInMarkerTexture();

// A picture file of the layout ("assets/map/group_marker.png") as a texture; null with `error`
// set when it is not a file inside the layout's folder, cannot be read or does not decode.
std::shared_ptr<Texture> LoadLayoutTexture(Platform& platform, const std::string& file,
                                           std::string& error);

}  // namespace rorizar
