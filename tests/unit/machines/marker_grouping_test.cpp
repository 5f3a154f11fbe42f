#include "machines/marker_grouping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/map_projection.hpp"

// This file is compiled without floating-point contraction, like the grouping itself, so the
// reference below computes exactly what the grouping must reproduce.

namespace rorizar {
namespace {

// The grouping as the plain procedure states it: every level from a fresh copy of all points,
// each point compared with every later one still in the copy, the centre summed afresh after
// each join. Quadratic per level; the fast grouping must match it bit for bit.
GroupingResult ReferenceGrouping(const std::vector<GroupingPoint>& points, float distance) {
  GroupingResult result;
  for (const GroupingPoint& p : points) result.minZoom.push_back(p.minZoom);
  for (std::int32_t z = 20; z >= 3; --z) {
    std::vector<std::uint32_t> copy(points.size());
    for (std::uint32_t k = 0; k < copy.size(); ++k) copy[k] = k;
    auto tile = [&](std::uint32_t index) {
      return ProjectToTile(points[index].longitude, points[index].latitude, z);
    };
    auto add = [&](PointGroup& group, std::uint32_t index) {
      group.members.push_back(index);
      float sumX = 0;
      float sumY = 0;
      for (std::uint32_t m : group.members) {
        sumX += static_cast<float>(points[m].longitude);
        sumY += static_cast<float>(points[m].latitude);
      }
      const auto count = static_cast<float>(group.members.size());
      group.centerX = sumX / count;
      group.centerY = sumY / count;
      const TileCoordinates t = ProjectToTile(group.centerX, group.centerY, z);
      group.tilePositionX = t.x;
      group.tilePositionY = t.y;
      if (result.minZoom[index] == 1.0f) result.minZoom[index] = static_cast<float>(z + 1);
    };
    for (std::size_t i = 0; i + 1 < copy.size(); ++i) {
      TileCoordinates p = tile(copy[i]);
      std::size_t groupAt = result.groups.size();
      bool grouped = false;
      std::size_t j = i + 1;
      while (j < copy.size()) {
        const TileCoordinates q = tile(copy[j]);
        const double dx = p.x - q.x;
        const double dy = p.y - q.y;
        if (std::sqrt(dx * dx + dy * dy) < static_cast<double>(distance)) {
          if (!grouped) {
            grouped = true;
            result.groups.emplace_back().zoom = z;
            add(result.groups[groupAt], copy[i]);
          }
          add(result.groups[groupAt], copy[j]);
          copy.erase(copy.begin() + static_cast<long>(j));
          p = TileCoordinates{result.groups[groupAt].tilePositionX,
                              result.groups[groupAt].tilePositionY};
        } else {
          ++j;
        }
      }
    }
  }
  return result;
}

// The plain procedure again, with one shortcut that keeps it linear on a million points: of the
// later points still in the copy, only those that can be closer than the threshold to the centre
// are compared, namely the points of the 3 × 3 cells, a little over a threshold wide, around the
// centre; a point anywhere else fails the comparison and is passed over, exactly as comparing it
// would. The cells keep their points in list order and the candidates are taken from all of them
// in list order, so each is compared at its own turn, with the centre as it stands then. The
// centre is summed as it grows: adding the members up from zero in join order is the very
// sequence of single-precision additions that summing them afresh makes. It shares no code with
// the grouping: another cell size, a hash map, no skipping of taken points, every centre
// projected exactly. For finite positions only.
GroupingResult CellReference(const std::vector<GroupingPoint>& points, float distance) {
  GroupingResult result;
  for (const GroupingPoint& p : points) result.minZoom.push_back(p.minZoom);
  const std::size_t n = points.size();
  const auto t = static_cast<double>(distance);
  // Wider than the threshold by far more than the rounding of a coordinate divided by it.
  const double width = t * 1.001;
  std::vector<TileCoordinates> base(n);
  for (std::size_t i = 0; i < n; ++i) {
    base[i] = ProjectToTile(points[i].longitude, points[i].latitude, 0);
  }
  auto key = [](std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(cy);
  };
  for (std::int32_t z = 20; z >= 3; --z) {
    // Tile coordinates of a level are those of level 0 scaled exactly (tested below).
    const double scale = std::ldexp(1.0, z);
    auto cellOf = [&](double v) { return static_cast<std::int64_t>(std::floor(v / width)); };
    // (cell, index) pairs sorted: each cell's points in list order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      cells[i] = {key(cellOf(base[i].x * scale), cellOf(base[i].y * scale)), i};
    }
    std::sort(cells.begin(), cells.end());
    std::vector<char> out(n, 0);  // taken by a group, or compared as a seed already
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
      if (out[i] != 0) continue;
      out[i] = 1;
      double px = base[i].x * scale;
      double py = base[i].y * scale;
      PointGroup* group = nullptr;
      float sumX = 0;
      float sumY = 0;
      auto join = [&](std::uint32_t m) {
        group->members.push_back(m);
        sumX += static_cast<float>(points[m].longitude);
        sumY += static_cast<float>(points[m].latitude);
        const auto count = static_cast<float>(group->members.size());
        group->centerX = sumX / count;
        group->centerY = sumY / count;
        const TileCoordinates c = ProjectToTile(group->centerX, group->centerY, z);
        group->tilePositionX = c.x;
        group->tilePositionY = c.y;
        if (result.minZoom[m] == 1.0f) result.minZoom[m] = static_cast<float>(z + 1);
      };
      // The cells around the centre, each with the position of its next candidate.
      struct Stream {
        std::size_t at;
        std::size_t end;
      };
      std::vector<Stream> streams;
      std::int64_t openX = 0, openY = 0;
      auto open = [&](std::uint32_t after) {
        streams.clear();
        openX = cellOf(px);
        openY = cellOf(py);
        for (std::int64_t cx = openX - 1; cx <= openX + 1; ++cx) {
          for (std::int64_t cy = openY - 1; cy <= openY + 1; ++cy) {
            const std::uint64_t k = key(cx, cy);
            const auto first = std::upper_bound(cells.begin(), cells.end(), std::pair{k, after});
            const auto end =
                std::upper_bound(cells.begin(), cells.end(),
                                 std::pair{k, std::numeric_limits<std::uint32_t>::max()});
            streams.push_back(Stream{static_cast<std::size_t>(first - cells.begin()),
                                     static_cast<std::size_t>(end - cells.begin())});
          }
        }
      };
      open(i);
      while (true) {
        Stream* next = nullptr;
        for (Stream& s : streams) {
          while (s.at < s.end && out[cells[s.at].second] != 0) ++s.at;
          if (s.at < s.end && (next == nullptr || cells[s.at].second < cells[next->at].second)) {
            next = &s;
          }
        }
        if (next == nullptr) break;
        const std::uint32_t j = cells[next->at++].second;
        const double dx = px - base[j].x * scale;
        const double dy = py - base[j].y * scale;
        if (!(std::sqrt(dx * dx + dy * dy) < t)) continue;
        if (group == nullptr) {
          group = &result.groups.emplace_back();
          group->zoom = z;
          join(i);
        }
        join(j);
        out[j] = 1;
        px = group->tilePositionX;
        py = group->tilePositionY;
        if (cellOf(px) != openX || cellOf(py) != openY) open(j);
      }
    }
  }
  return result;
}

// Equal down to the last bit, with the first difference named.
void ExpectIdentical(const GroupingResult& expected, const GroupingResult& actual) {
  ASSERT_EQ(expected.groups.size(), actual.groups.size());
  for (std::size_t g = 0; g < expected.groups.size(); ++g) {
    const PointGroup& e = expected.groups[g];
    const PointGroup& a = actual.groups[g];
    ASSERT_EQ(e.zoom, a.zoom) << "group " << g;
    ASSERT_EQ(e.members, a.members) << "group " << g << " at zoom " << e.zoom;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(e.centerX), std::bit_cast<std::uint32_t>(a.centerX))
        << "group " << g;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(e.centerY), std::bit_cast<std::uint32_t>(a.centerY))
        << "group " << g;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(e.tilePositionX),
              std::bit_cast<std::uint64_t>(a.tilePositionX))
        << "group " << g;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(e.tilePositionY),
              std::bit_cast<std::uint64_t>(a.tilePositionY))
        << "group " << g;
  }
  ASSERT_EQ(expected.minZoom.size(), actual.minZoom.size());
  for (std::size_t i = 0; i < expected.minZoom.size(); ++i) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(expected.minZoom[i]),
              std::bit_cast<std::uint32_t>(actual.minZoom[i]))
        << "point " << i;
  }
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double Unit() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  double Between(double low, double high) { return low + (high - low) * Unit(); }

 private:
  std::uint64_t state_;
};

std::vector<GroupingPoint> Uniform(std::uint64_t seed, std::size_t count, double lon0, double lon1,
                                   double lat0, double lat1) {
  Random random(seed);
  std::vector<GroupingPoint> points(count);
  for (GroupingPoint& p : points) {
    p.longitude = random.Between(lon0, lon1);
    p.latitude = random.Between(lat0, lat1);
  }
  return points;
}

// Clumps of several sizes around a city: streets of machines a few metres apart, districts,
// and the odd machine on its own, so every level sees chains, merges and loners.
std::vector<GroupingPoint> Clustered(std::uint64_t seed, std::size_t count) {
  Random random(seed);
  std::vector<GroupingPoint> points;
  while (points.size() < count) {
    const double lon = 56.25 + random.Between(-0.3, 0.3);
    const double lat = 58.01 + random.Between(-0.15, 0.15);
    const double spread = std::pow(10.0, random.Between(-5.0, -1.5));
    const auto size = static_cast<std::size_t>(random.Between(1, 40));
    for (std::size_t k = 0; k < size && points.size() < count; ++k) {
      points.push_back(GroupingPoint{lon + random.Between(-spread, spread),
                                     lat + random.Between(-spread, spread), 1});
    }
  }
  return points;
}

// Machines on one parallel whose tile x at `zoom` is exactly `x`: longitudes that are whole
// multiples of 360 / 2^(zoom + 7) keep the projection exact, so distances come out exact too.
GroupingPoint OnParallelAt(double x, int zoom, double latitude = 58.0) {
  const double lon = x / std::ldexp(1.0, zoom) * 360.0 - 180.0;
  return GroupingPoint{lon, latitude, 1};
}

TEST(MarkerGrouping, MatchesTheReferenceOnRandomAndClusteredSetsAtEveryLevel) {
  struct Case {
    std::string name;
    std::vector<GroupingPoint> points;
    float distance;
  };
  std::vector<GroupingPoint> duplicates = Clustered(5, 60);
  for (std::size_t i = 0; i < 60; ++i) duplicates.push_back(duplicates[i * 7 % 60]);
  std::vector<GroupingPoint> presetRanges = Clustered(6, 200);
  for (std::size_t i = 0; i < presetRanges.size(); i += 3) presetRanges[i].minZoom = 12;
  const std::vector<Case> cases = {
      {"world", Uniform(1, 400, -180, 180, -85, 85), kDefaultGroupingDistance},
      {"one country", Uniform(2, 500, 30, 60, 50, 60), kDefaultGroupingDistance},
      {"clustered city", Clustered(3, 700), kDefaultGroupingDistance},
      {"clustered, small threshold", Clustered(4, 500), 0.03f},
      {"clustered, wide threshold", Clustered(7, 400), 0.9f},
      {"duplicated positions", duplicates, kDefaultGroupingDistance},
      {"ranges set beforehand", presetRanges, kDefaultGroupingDistance},
      // A whole city inside one low-zoom cell: at zoom 3 every machine is within the threshold.
      {"dense city", Uniform(8, 600, 56.2, 56.3, 57.98, 58.04), kDefaultGroupingDistance},
      // Where the projection bends most and centres drift furthest from a straight line.
      {"high latitudes", Uniform(10, 500, 20, 24, 82.5, 84.4), kDefaultGroupingDistance},
      {"big groups, wide threshold", Clustered(13, 800), 3.0f},
      {"near the poles and the date line", Uniform(9, 300, 179.9, 180.2, 84.9, 86),
       kDefaultGroupingDistance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GroupingResult expected = ReferenceGrouping(c.points, c.distance);
    ASSERT_FALSE(expected.groups.empty());
    ExpectIdentical(expected, GroupMarkerPositions(c.points, c.distance));
  }
}

TEST(MarkerGrouping, MatchesTheReferenceAtExactThresholdDistances) {
  // A grid whose neighbours are exactly 15/128 of a tile apart at zoom 17, the threshold: none
  // of those pairs may group there, while diagonals and the neighbours' halves at lower zooms do.
  std::vector<GroupingPoint> points;
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 12; ++col) {
      const double x = 70000.0 + col * 0.1171875;
      GroupingPoint p = OnParallelAt(x, 17);
      // Rows on a parallel apart in latitude; their tile y is exact only to rounding, which is
      // what the comparison with the reference must survive.
      p.latitude = 58.0 + row * 0.0004;
      points.push_back(p);
    }
  }
  const GroupingResult expected = ReferenceGrouping(points, kDefaultGroupingDistance);
  ExpectIdentical(expected, GroupMarkerPositions(points, kDefaultGroupingDistance));
}

TEST(MarkerGrouping, ThresholdIsStrictAndOneZoomUpDoublesDistances) {
  struct Case {
    const char* name;
    double separation;   // tile units at zoom 15
    int highestGrouped;  // 0: never grouped
  };
  const std::vector<Case> cases = {
      {"0.1 at zoom 15", 0.1, 15},
      {"exactly the threshold at zoom 15", 0.1171875, 14},
      {"just below the threshold", 0.1171875 - 1.0 / 1024, 15},
      {"0.2 at zoom 15: 0.1 at zoom 14", 0.2, 14},
      {"far apart", 1000.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GroupingPoint> points = {OnParallelAt(12000.0, 15),
                                               OnParallelAt(12000.0 + c.separation, 15)};
    const GroupingResult result = GroupMarkerPositions(points, kDefaultGroupingDistance);
    const int levels = c.highestGrouped == 0 ? 0 : c.highestGrouped - 3 + 1;
    ASSERT_EQ(result.groups.size(), static_cast<std::size_t>(levels));
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
      EXPECT_EQ(result.groups[g].zoom, c.highestGrouped - static_cast<int>(g));
      EXPECT_EQ(result.groups[g].members, (std::vector<std::uint32_t>{0, 1}));
    }
    const float expectedMin = c.highestGrouped == 0 ? 1.0f : c.highestGrouped + 1.0f;
    EXPECT_EQ(result.minZoom, (std::vector<float>{expectedMin, expectedMin}));
    ExpectIdentical(ReferenceGrouping(points, kDefaultGroupingDistance), result);
  }
}

TEST(MarkerGrouping, LaterMachinesAreComparedWithTheMovedCentre) {
  // A, B, C in list order on one parallel at zoom 16: A–B and B–C below the threshold, A–C above.
  // Once B joins A the centre is their midpoint; C joins only when it is close enough to that.
  struct Case {
    const char* name;
    double bc;  // B to C, tiles at zoom 16; A to B is 0.1
    std::vector<std::uint32_t> members;
  };
  const std::vector<Case> cases = {
      {"C within the threshold of the midpoint", 0.06, {0, 1, 2}},  // midpoint to C: 0.11
      {"C beyond it though close to B", 0.1, {0, 1}},               // midpoint to C: 0.15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double a = 30000.0;
    const std::vector<GroupingPoint> points = {OnParallelAt(a, 16), OnParallelAt(a + 0.1, 16),
                                               OnParallelAt(a + 0.1 + c.bc, 16)};
    const GroupingResult result = GroupMarkerPositions(points, kDefaultGroupingDistance);
    ASSERT_FALSE(result.groups.empty());
    const PointGroup& top = result.groups.front();
    EXPECT_EQ(top.zoom, 16);
    EXPECT_EQ(top.members, c.members);
    // The centre is the mean of the members' single-precision positions.
    float sum = 0;
    for (std::uint32_t m : c.members) sum += static_cast<float>(points[m].longitude);
    EXPECT_EQ(top.centerX, sum / static_cast<float>(c.members.size()));
    const TileCoordinates centre = ProjectToTile(top.centerX, top.centerY, 16);
    EXPECT_EQ(top.tilePositionX, centre.x);
    EXPECT_EQ(top.tilePositionY, centre.y);
    ExpectIdentical(ReferenceGrouping(points, kDefaultGroupingDistance), result);
  }
}

// A third machine a hair inside or outside the threshold from the centre of the first two, along
// the meridian where the projection bends: only the exact projection of that centre tells them
// apart, so a shortcut that follows the centre approximately must notice it is too close to call.
TEST(MarkerGrouping, AMachineAHairFromTheThresholdIsJudgedOnTheExactCentre) {
  const float d = kDefaultGroupingDistance;
  for (double latitude : {10.0, 55.0, 75.0, 83.5}) {
    for (int zoom : {5, 11, 17}) {
      for (double side : {-1.0, 1.0}) {
        for (double hair : {-1e-9, 1e-9}) {
          SCOPED_TRACE(testing::Message() << "latitude " << latitude << " zoom " << zoom << " side "
                                          << side << " hair " << hair);
          const double lon = 37.5;
          const TileCoordinates seed = ProjectToTile(lon, latitude, zoom);
          const double second = TileToGeo({seed.x, seed.y - side * 0.1}, zoom).latitude;
          const float centreLat =
              (static_cast<float>(latitude) + static_cast<float>(second)) / 2.0f;
          const TileCoordinates centre = ProjectToTile(static_cast<float>(lon), centreLat, zoom);
          const double third =
              TileToGeo({centre.x, centre.y - side * (d - hair * std::ldexp(1.0, zoom - 11))}, zoom)
                  .latitude;
          const std::vector<GroupingPoint> points = {
              {lon, latitude, 1}, {lon, second, 1}, {static_cast<float>(lon), third, 1}};
          const double apart =
              std::fabs(ProjectToTile(points[2].longitude, third, zoom).y - centre.y);
          // The set-up itself: the third machine really is a hair from the threshold.
          ASSERT_NEAR(apart, d, 1e-6);
          ASSERT_EQ(apart<d, hair> 0);
          const GroupingResult result = GroupMarkerPositions(points, d);
          const auto top = std::find_if(result.groups.begin(), result.groups.end(),
                                        [zoom](const PointGroup& g) { return g.zoom == zoom; });
          ASSERT_NE(top, result.groups.end());
          EXPECT_EQ(top->members.size(), apart < d ? 3u : 2u);
          ExpectIdentical(ReferenceGrouping(points, d), result);
        }
      }
    }
  }
}

TEST(MarkerGrouping, FewOrUnusableInputsMakeNoGroups) {
  struct Case {
    const char* name;
    std::vector<GroupingPoint> points;
    float distance;
  };
  const GroupingPoint perm{56.25, 58.01, 1};
  const std::vector<Case> cases = {
      {"no machine", {}, kDefaultGroupingDistance},
      {"one machine", {perm}, kDefaultGroupingDistance},
      {"threshold 0", {perm, perm}, 0.0f},
      {"negative threshold", {perm, perm}, -1.0f},
      {"threshold not a number", {perm, perm}, std::nanf("")},
      {"positions not numbers",
       {{std::nan(""), 58, 1}, {std::nan(""), 58, 1}},
       kDefaultGroupingDistance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GroupingResult result = GroupMarkerPositions(c.points, c.distance);
    EXPECT_TRUE(result.groups.empty());
    for (float min : result.minZoom) EXPECT_EQ(min, 1.0f);
    ExpectIdentical(ReferenceGrouping(c.points, c.distance), result);
  }
}

TEST(MarkerGrouping, AnUnboundedThresholdGroupsEveryLevelIntoOne) {
  std::vector<GroupingPoint> points = Uniform(11, 50, -170, 170, -80, 80);
  for (float distance : {1.0e9f, std::numeric_limits<float>::infinity()}) {
    const GroupingResult result = GroupMarkerPositions(points, distance);
    ASSERT_EQ(result.groups.size(), 18u) << distance;
    EXPECT_EQ(result.groups.front().members.size(), points.size());
    ExpectIdentical(ReferenceGrouping(points, distance), result);
  }
}

// A million machines: one dense city, streets of machines close together around it and a
// country's worth spread thinly, in shuffled list order, so that every level sees huge groups,
// chains and loners. Checked against the cell-limited form of the plain procedure, which is
// linear where the plain one would take days.
TEST(MarkerGrouping, AMillionMachinesMatchTheReferenceAtEveryLevel) {
  std::vector<GroupingPoint> points = Uniform(31, 500000, 56.15, 56.35, 57.96, 58.06);
  const std::vector<GroupingPoint> streets = Clustered(32, 350000);
  const std::vector<GroupingPoint> country = Uniform(33, 150000, 40, 70, 50, 62);
  points.insert(points.end(), streets.begin(), streets.end());
  points.insert(points.end(), country.begin(), country.end());
  Random random(34);
  for (std::size_t i = points.size() - 1; i > 0; --i) {
    const auto k = static_cast<std::size_t>(random.Unit() * static_cast<double>(i + 1));
    std::swap(points[i], points[std::min(k, i)]);
  }
  const GroupingResult expected = CellReference(points, kDefaultGroupingDistance);
  // Every level from 20 down to 3 groups something.
  for (std::int32_t z = 3; z <= 20; ++z) {
    ASSERT_TRUE(std::any_of(expected.groups.begin(), expected.groups.end(),
                            [z](const PointGroup& g) { return g.zoom == z; }))
        << "zoom " << z;
  }
  ExpectIdentical(expected, GroupMarkerPositions(points, kDefaultGroupingDistance));
}

// The shortcut of the reference above changes nothing on the sets the plain procedure can check.
TEST(MarkerGrouping, TheCellReferenceMatchesThePlainProcedure) {
  struct Case {
    std::string name;
    std::vector<GroupingPoint> points;
    float distance;
  };
  const std::vector<Case> cases = {
      {"clustered city", Clustered(41, 900), kDefaultGroupingDistance},
      {"dense city", Uniform(42, 700, 56.2, 56.3, 57.98, 58.04), kDefaultGroupingDistance},
      {"one country", Uniform(43, 600, 30, 60, 50, 60), kDefaultGroupingDistance},
      {"wide threshold", Clustered(44, 500), 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectIdentical(ReferenceGrouping(c.points, c.distance), CellReference(c.points, c.distance));
  }
}

// The grouping takes tile coordinates of level 0 and scales them; that is exact only because the
// projection multiplies by 2^zoom as its last step.
TEST(MarkerGrouping, TileCoordinatesOfALevelAreThoseOfLevelZeroScaledExactly) {
  Random random(12);
  for (int k = 0; k < 2000; ++k) {
    const double lon = random.Between(-180, 180);
    const double lat = random.Between(-89, 89);
    const TileCoordinates base = ProjectToTile(lon, lat, 0);
    for (int z = 3; z <= 20; ++z) {
      const TileCoordinates t = ProjectToTile(lon, lat, z);
      ASSERT_EQ(t.x, std::ldexp(base.x, z)) << lon << " " << lat << " " << z;
      ASSERT_EQ(t.y, std::ldexp(base.y, z)) << lon << " " << lat << " " << z;
    }
  }
}

}  // namespace
}  // namespace rorizar
