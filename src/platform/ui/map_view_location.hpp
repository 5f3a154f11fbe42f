#pragma once

#include <memory>

#include "platform/location.hpp"
#include "platform/ui/map_view_marker.hpp"

namespace rorizar {

class MapView;

// The map view's location part: it keeps one marker at the device's position. The marker
// follows every new fix by itself and can be moved at once with UpdateMarker. While the device
// has never had a fix the marker is switched off (neither drawn nor tapped): a dot at latitude 0,
// longitude 0 would tell the customer they are in the ocean.
class MapLocationMarker {
 public:
  explicit MapLocationMarker(MapView& map) : map_(map) {}

  void SetMarker(std::shared_ptr<MapMarker> marker);
  const std::shared_ptr<MapMarker>& marker() const { return marker_; }
  // Moves the marker to the last fix now.
  void UpdateMarker();
  // Called every frame by the map view.
  void Follow();

 private:
  MapView& map_;  // the owner: this part is a member of the map view
  std::shared_ptr<MapMarker> marker_;
  LocationFix placed_;
};

}  // namespace rorizar
