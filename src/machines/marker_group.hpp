#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/map_view.hpp"

namespace rorizar {

// Machines too close together at one zoom level to be told apart, shown as one marker that
// carries their count, at that level only.
class MarkerGroup {
 public:
  // An empty group whose marker stands at longitude 0, latitude 0 on `map`, showing `texture`
  // (none: the map's default image), centred on its position and shown only at `zoom`.
  MarkerGroup(MapView& map, std::int32_t zoom, std::shared_ptr<Texture> texture,
              bool english = false);

  // Adds a member and moves the group's marker to the members' mean position.
  void Add(std::shared_ptr<MapMarker> marker);
  // Takes the members, centre and tile position that the grouping worked out (the same as adding
  // the members one by one), in one step.
  void Adopt(std::vector<std::shared_ptr<MapMarker>> members, Vec2 centre, double tileX,
             double tileY);
  // Draws the member count into a copy of the marker's image, from the digit sheet `font`.
  void Apply(const Texture& font);

  std::vector<std::shared_ptr<MapMarker>> markers;
  std::shared_ptr<MapMarker> instance;
  Vec2 center;  // x longitude, y latitude
  double tilePositionX = 0;
  double tilePositionY = 0;
  std::int32_t zoom = 0;
  bool english = false;  // the label's language

 private:
  void Place();

  float sumX_ = 0;
  float sumY_ = 0;
};

// The text a group marker holds under "data", and its label.
std::string GroupDataText(std::size_t count, bool english = false);
std::string GroupLabelText(std::size_t count, bool english = false);

}  // namespace rorizar
