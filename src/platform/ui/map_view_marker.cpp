/*
 * Holds a marker's state and reports edits to its map through Changed, which does nothing while
 * the marker is on no map. Edits to position, scale, texture and zoom range are reported.
 * Alignment and the enabled switch are not: the map reads them afresh for each drawing and hit
 * test.
 */
#include "platform/ui/map_view_marker.hpp"

#include <algorithm>

#include "platform/ui/map_view.hpp"

namespace rorizar {

bool MarkerZoomRange::Contains(int zoom) const {
  const float z = static_cast<float>(zoom);
  // The narrower bound wins on each side: min 5 with minLimit 8 starts at 8. If the bounds cross,
  // no zoom matches.
  return z >= std::max(min, minLimit) && z <= std::min(max, maxLimit);
}

MapMarker::MapMarker(double longitude, double latitude, std::shared_ptr<Texture> texture,
                     std::string label)
    : label(std::move(label)),
      longitude_(longitude),
      latitude_(latitude),
      texture_(std::move(texture)) {}

MapMarker::~MapMarker() = default;

void MapMarker::Changed() {
  if (MapView* map = map_.Get()) map->markers().Changed(*this);
}

void MapMarker::SetPosition(double longitude, double latitude) {
  if (longitude == longitude_ && latitude == latitude_) return;
  longitude_ = longitude;
  latitude_ = latitude;
  Changed();
}

void MapMarker::SetScale(float scale) {
  if (scale == scale_) return;
  scale_ = scale;
  Changed();
}

void MapMarker::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  Changed();
}

void MapMarker::SetAlign(MarkerAlign align) {
  align_ = align;
}

void MapMarker::SetZoomRange(MarkerZoomRange range) {
  // Setting an equal range costs the map no update; the three setters below pass through here too.
  if (range == range_) return;
  range_ = range;
  Changed();
}

void MapMarker::SetZoomMin(float min) {
  MarkerZoomRange r = range_;
  r.min = min;
  SetZoomRange(r);
}

void MapMarker::SetZoomMax(float max) {
  MarkerZoomRange r = range_;
  r.max = max;
  SetZoomRange(r);
}

void MapMarker::SetZoomLimits(float minLimit, float maxLimit) {
  MarkerZoomRange r = range_;
  r.minLimit = minLimit;
  r.maxLimit = maxLimit;
  SetZoomRange(r);
}

void MapMarker::SetEnabled(bool enabled) {
  enabled_ = enabled;
}

void MapMarker::RemoveValue(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

const MarkerValue* MapMarker::GetValue(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

const std::string* MapMarker::GetText(std::string_view key) const {
  const MarkerValue* v = GetValue(key);
  return v != nullptr ? std::get_if<std::string>(v) : nullptr;
}

Vec2 MapMarker::ImageSize() const {
  const Texture* t = texture_.get();
  if (t == nullptr) {
    MapView* map = map_.Get();
    // The raw pointer stays valid because the map or the static pin holds the texture.
    t = (map != nullptr ? map->DefaultMarkerTexture() : BuiltInMarkerTexture()).get();
  }
  // At scale 1 the 64 × 84 built-in pin measures 32 × 42 units.
  const float k = scale_ / MapView::kPixelsPerUnit;
  return Vec2{static_cast<float>(t->width()) * k, static_cast<float>(t->height()) * k};
}

Rect MapMarker::ImageRect(Vec2 p) const {
  const Vec2 s = ImageSize();
  // y is the lower edge, so a bottom-aligned image rises from the point.
  const float y = align_ == MarkerAlign::Center ? p.y - s.y / 2 : p.y;
  return Rect{p.x - s.x / 2, y, s.x, s.y};
}

bool MapMarker::InsideVisibleArea() const {
  MapView* map = map_.Get();
  return map != nullptr && map->InsideView(longitude_, latitude_);
}

}  // namespace rorizar
