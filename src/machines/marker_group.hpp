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
  // Draws the member count into a copy of the marker's image, from the digit sheet `font`: at the
  // sheet's own size, or with `digitHeight` (a share of the image's height) at that height, as
  // large as fits, so that the count still reads once the marker is drawn small.
  void Apply(const Texture& font, float digitHeight = 0);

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

// A copy of `image` with `count` drawn into it from the digit sheet `font`, as MarkerGroup::Apply
// draws a group's count.
std::shared_ptr<Texture> CountDrawnOn(const Texture& image, std::size_t count, const Texture& font,
                                      float digitHeight = 0);

// The side, in layout units, of the square a marker may fill on the map without reaching the next
// one: markers shown at one zoom stand at least the grouping distance apart, less what a group's
// centre drifts as members join after the comparison that kept a neighbour out of it.
float MarkerFootprint(float distance);

// The text a group marker holds under "data" ("1 водомат", "3 водомата", "5 водоматов";
// "1 machine", "2 machines"), and its label.
std::string GroupDataText(std::size_t count, bool english = false);
std::string GroupLabelText(std::size_t count, bool english = false);

}  // namespace rorizar
