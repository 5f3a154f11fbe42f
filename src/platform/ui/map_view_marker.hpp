#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/map_projection.hpp"
#include "platform/ui/map_view_texture.hpp"
#include "platform/ui/signal.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

class MapView;

// Where a marker's image sits on its position: a pin stands on it (bottom centre), a badge is
// centred on it.
enum class MarkerAlign { Bottom, Center };

// The zoom levels at which a marker is drawn: from `min` to `max` inclusive, each kept within
// the limits `minLimit` … `maxLimit`.
struct MarkerZoomRange {
  float min = 1;
  float max = 20;
  float minLimit = 1;
  float maxLimit = 20;
  bool Contains(int zoom) const;
  friend bool operator==(const MarkerZoomRange&, const MarkerZoomRange&) = default;
};

// What a marker may hold under a key.
using MarkerValue = std::variant<std::string, double, std::int64_t, bool>;

// A marker on the map: a picture at a geographic position. The map view owns the markers it
// shows; code that keeps one (a list of machine markers, the bubble's target) shares it, and a
// marker removed from the map stays a valid object that is simply no longer drawn or tapped.
//
// Positions are x = longitude, y = latitude, in degrees. The double-precision position is what
// the map projects; the single-precision one is the same position rounded, and setting it
// sets both.
class MapMarker : public std::enable_shared_from_this<MapMarker> {
 public:
  MapMarker() = default;
  MapMarker(double longitude, double latitude, std::shared_ptr<Texture> texture = {},
            std::string label = {});
  ~MapMarker();
  MapMarker(const MapMarker&) = delete;
  MapMarker& operator=(const MapMarker&) = delete;

  Vec2 position() const {
    return Vec2{static_cast<float>(longitude_), static_cast<float>(latitude_)};
  }
  void SetPosition(Vec2 lonLat) { SetPosition(double{lonLat.x}, double{lonLat.y}); }
  void SetPosition(double longitude, double latitude);
  GeoPosition positionDouble() const { return GeoPosition{latitude_, longitude_}; }
  // The projection of the double-precision position: the one the map draws and taps with.
  TileCoordinates TileAt(int zoom) const { return ProjectToTile(longitude_, latitude_, zoom); }

  float scale() const { return scale_; }
  void SetScale(float scale);

  // The image; none means the map's default marker image.
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture);

  MarkerAlign align() const { return align_; }
  void SetAlign(MarkerAlign align);

  const MarkerZoomRange& zoomRange() const { return range_; }
  void SetZoomRange(MarkerZoomRange range);
  void SetZoomMin(float min);
  void SetZoomMax(float max);
  void SetZoomLimits(float minLimit, float maxLimit);
  bool ShownAtZoom(int zoom) const { return range_.Contains(zoom); }

  // A marker switched off is neither drawn nor tapped (the own-position marker before any fix).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The text-keyed value slot.
  void SetValue(std::string key, MarkerValue value) {
    values_.insert_or_assign(std::move(key), std::move(value));
  }
  void RemoveValue(std::string_view key);
  // Null when nothing is held under the key.
  const MarkerValue* GetValue(std::string_view key) const;
  // Null when nothing is held under the key or it is not text.
  const std::string* GetText(std::string_view key) const;

  // The image's size on screen, in layout units: its pixels times the scale, over the map's
  // pixels per unit.
  Vec2 ImageSize() const;
  float ImageHeight() const { return ImageSize().y; }
  // The image's rectangle around a screen point standing for the position.
  Rect ImageRect(Vec2 screenPoint) const;

  // The map showing this marker, or null.
  MapView* map() const { return map_.Get(); }
  // Whether the position lies inside the map's visible rectangle (false when on no map).
  bool InsideVisibleArea() const;

  std::vector<std::string> tags;
  std::string label;  // the tooltip text
  // A tap on the marker; the handler receives the marker. Handlers may remove markers, this
  // one included.
  Signal<MapMarker&> onClick;

  // Set by the map view: the order in which markers are drawn (later ones above).
  std::uint64_t drawOrder() const { return drawOrder_; }

 private:
  friend class MapView;
  friend class MarkerManager;
  void Changed();

  double longitude_ = 0;
  double latitude_ = 0;
  float scale_ = 1;
  std::shared_ptr<Texture> texture_;
  MarkerAlign align_ = MarkerAlign::Bottom;
  MarkerZoomRange range_;
  bool enabled_ = true;
  std::map<std::string, MarkerValue, std::less<>> values_;
  Weak<MapView> map_;
  std::uint64_t drawOrder_ = 0;
  std::uint32_t slot_ = 0;  // the map's index of this marker while it is on a map
};

}  // namespace rorizar
