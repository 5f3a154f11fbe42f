#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rorizar {

// A machine marker as the grouping sees it: its position in double precision (what tile
// coordinates are taken from) and the visible-zoom minimum it has before grouping. A group's
// centre is the mean of the members' single-precision positions, the casts of these doubles.
struct GroupingPoint {
  double longitude = 0;
  double latitude = 0;
  float minZoom = 1;
};

// One group of one zoom level.
struct PointGroup {
  std::int32_t zoom = 0;
  // Indexes of the member points, in the order they joined; the first is the group's seed.
  std::vector<std::uint32_t> members;
  float centerX = 0;  // longitude, degrees
  float centerY = 0;  // latitude, degrees
  double tilePositionX = 0;
  double tilePositionY = 0;
};

struct GroupingResult {
  // Every level's groups, from the highest zoom down, each level's in the order they were made.
  std::vector<PointGroup> groups;
  // Each point's visible-zoom minimum after the range rule: a point still at minimum 1 when it is
  // first grouped (at the highest zoom that groups it) is shown only above that zoom.
  std::vector<float> minZoom;
};

inline constexpr std::int32_t kGroupingMaxZoom = 20;
inline constexpr std::int32_t kGroupingMinZoom = 3;
// 30 pixels of a 256-pixel tile.
inline constexpr float kDefaultGroupingDistance = 0.1171875f;

// The markers too close to tell apart at each zoom level from 20 down to 3, grouped greedily:
// every level starts from all points; in list order each point not yet taken seeds a group
// with the later points closer than `distance` (in tiles of that level) to the group's centre,
// the centre moving as each one joins. The points are found through a grid of cells, so a level
// costs about one pass over the points whatever their spread, and the result is exactly that of
// comparing every pair in order.
GroupingResult GroupMarkerPositions(std::span<const GroupingPoint> points, float distance);

// The distance the grouping compares with its threshold, in tiles.
double TileDistance(double ax, double ay, double bx, double by);

// The visible-zoom minimum a marker gets when it is grouped at `zoom`.
float GroupedMinZoom(float minZoom, std::int32_t zoom);

}  // namespace rorizar
