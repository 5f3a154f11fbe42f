#include "machines/marker_grouping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "platform/ui/map_projection.hpp"

// This file is compiled without floating-point contraction: a fused multiply-add would round
// differently from the separate operations, and which groups form must not depend on the compiler.

namespace rorizar {

double TileDistance(double ax, double ay, double bx, double by) {
  const double dx = ax - bx;
  const double dy = ay - by;
  return std::sqrt(dx * dx + dy * dy);
}

float GroupedMinZoom(float minZoom, std::int32_t zoom) {
  // "Still at 1" is tested exactly: the smallest float step is far below any real difference.
  return std::fabs(minZoom - 1.0f) < std::numeric_limits<float>::denorm_min()
             ? static_cast<float>(zoom + 1)
             : minZoom;
}

namespace {

// How the projection bends near a point: the slope of tile y against latitude there, and a bound
// on |d²y/dlat²| over a reach of latitudes around it, both at level 0.
//
// y = (1 - asinh(tan φ) / π) / 2 · 2^zoom, so dy/dlat = -sec φ / 360 · 2^zoom and
// |d²y/dlat²| = (π / 180) · sec φ · |tan φ| / 360 · 2^zoom, which grows with |φ|: its value at
// the reach's far end bounds it on the whole reach.
struct Slope {
  static constexpr double kReach = 1.0;  // degrees of latitude
  double dyPerDegree = 0;
  double curvature = 0;  // twice the bound, against the rounding of these very factors
  bool usable = false;   // not near the clamped edge of the projection, where it stops bending

  static Slope At(double latitude) {
    Slope slope;
    if (!std::isfinite(latitude) || std::fabs(latitude) + kReach >= 85.0) return slope;
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const double far = (std::fabs(latitude) + kReach) * kRadiansPerDegree;
    slope.dyPerDegree = -1.0 / (360.0 * std::cos(latitude * kRadiansPerDegree));
    slope.curvature = 2.0 * kRadiansPerDegree / std::cos(far) * std::tan(far) / 360.0;
    slope.usable = true;
    return slope;
  }
};

// A group being built: the running sums of the members' single-precision positions. Summing in
// join order gives exactly the sum of all members added up from the first, so the centre is the
// same as when it is summed afresh after every join.
//
// Projecting the centre after every join would cost a tangent and an inverse hyperbolic sine
// each time, while most comparisons with it are nowhere near the threshold. So the centre is
// followed from an exactly projected anchor (the seed, at first) along the projection's slope at
// the seed, with a bound on how far the true projection can be; a comparison that falls inside
// the bound takes the exact projection (which becomes the new anchor), and the group's stored
// tile position is always exact.
class GroupBuilder {
 public:
  // `seedX`, `seedY`: the seed's exact tile coordinates at `zoom`; `slope` at the seed, level 0.
  GroupBuilder(std::int32_t zoom, PointGroup& group, double threshold, double seedLongitude,
               double seedLatitude, double seedX, double seedY, const Slope& slope)
      : zoom_(zoom),
        worldTiles_(std::ldexp(1.0, zoom)),
        threshold_(threshold),
        group_(group),
        seedLat_(seedLatitude),
        anchorLat_(seedLatitude),
        anchorLon_(seedLongitude),
        anchorX_(seedX),
        anchorY_(seedY) {
    group_.zoom = zoom;
    // Far below a tile's width at any level, far above the rounding of the projection's own
    // arithmetic and library functions (a few units in the last place of the world's width).
    rounding_ = worldTiles_ * 1e-12;
    lazy_ = std::isfinite(seedX) && std::isfinite(seedY);
    if (lazy_) UseSlope(slope);
  }

  void Add(std::uint32_t index, float longitude, float latitude) {
    group_.members.push_back(index);
    sumX_ += longitude;
    sumY_ += latitude;
    const auto count = static_cast<float>(group_.members.size());
    group_.centerX = sumX_ / count;
    group_.centerY = sumY_ / count;
    exact_ = false;
    const double lat = Latitude();
    if (!lazy_ || !(std::fabs(Longitude() - anchorLon_) <= 360.0)) {
      Project();
      return;
    }
    if (!(std::fabs(lat - seedLat_) <= reach_)) {
      // The centre has wandered beyond the reach of the slope: it becomes the slope's origin.
      Project();
      seedLat_ = lat;
      UseSlope(Slope::At(lat));
      return;
    }
    const double step = lat - anchorLat_;
    approxX_ = anchorX_ + (Longitude() - anchorLon_) * (worldTiles_ / 360.0);
    approxY_ = anchorY_ + step * dyPerDegree_;
    error_ = curvature_ * (std::fabs(anchorLat_ - seedLat_) + std::fabs(step)) * std::fabs(step) +
             rounding_;
  }

  // Whether a point at (x, y) is closer than the threshold to the centre as it stands.
  bool Near(double x, double y) {
    if (!exact_) {
      const double distance = TileDistance(approxX_, approxY_, x, y);
      if (distance < threshold_ - error_) return true;
      if (distance >= threshold_ + error_) return false;
      Project();
    }
    return TileDistance(group_.tilePositionX, group_.tilePositionY, x, y) < threshold_;
  }

  // Where the centre is, to within a thousandth of the threshold.
  double X() const { return exact_ ? group_.tilePositionX : approxX_; }
  double Y() const { return exact_ ? group_.tilePositionY : approxY_; }
  bool Finite() const { return std::isfinite(X()) && std::isfinite(Y()); }

  // Stores the exact tile position of the final centre.
  void Finish() {
    if (!exact_) Project();
  }

 private:
  double Longitude() const { return static_cast<double>(group_.centerX); }
  double Latitude() const { return static_cast<double>(group_.centerY); }

  void UseSlope(const Slope& slope) {
    if (!slope.usable) {
      lazy_ = false;
      return;
    }
    dyPerDegree_ = slope.dyPerDegree * worldTiles_;
    curvature_ = slope.curvature * worldTiles_;
    // A reach whose bound stays below a thousandth of the threshold: 2 · curvature · reach².
    reach_ = std::min(Slope::kReach, std::sqrt(threshold_ * 5e-4 / curvature_));
  }

  void Project() {
    const TileCoordinates tile = ProjectToTile(Longitude(), Latitude(), zoom_);
    group_.tilePositionX = tile.x;
    group_.tilePositionY = tile.y;
    exact_ = true;
    anchorLat_ = Latitude();
    anchorLon_ = Longitude();
    anchorX_ = tile.x;
    anchorY_ = tile.y;
  }

  std::int32_t zoom_;
  double worldTiles_;
  double threshold_;
  PointGroup& group_;
  float sumX_ = 0;
  float sumY_ = 0;
  bool exact_ = false;
  bool lazy_ = false;
  double approxX_ = 0, approxY_ = 0, error_ = 0, rounding_ = 0;
  double seedLat_;
  double anchorLat_, anchorLon_, anchorX_, anchorY_;
  double dyPerDegree_ = 0, curvature_ = 0, reach_ = 0;
};

// Cells are square, 2.5 thresholds wide, so that every point closer than the threshold to a
// centre lies in the at most 2 × 2 cells that the centre's box (the threshold plus a margin for
// rounding) touches. Cell numbers are clamped to 32 bits: clamping keeps neighbours neighbours,
// and a point beyond the clamp only shares its cell with other far points, which the exact test
// then tells apart.
constexpr double kCellWidthInThresholds = 2.5;
constexpr double kCellLimit = 2147483000.0;

// `inverseWidth` is 1 / the cell width; any rounding of the product is harmless as long as the
// same function places points and boxes, since it never decreases as the coordinate grows.
// The floor is taken by hand: without SSE4.1 std::floor is a library call, and this runs for
// every point and every centre.
std::int32_t CellOf(double coordinate, double inverseWidth) {
  const double cell = coordinate * inverseWidth;
  if (!(cell > -kCellLimit)) return static_cast<std::int32_t>(-kCellLimit);
  if (!(cell < kCellLimit)) return static_cast<std::int32_t>(kCellLimit);
  const auto truncated = static_cast<std::int32_t>(cell);
  return static_cast<double>(truncated) > cell ? truncated - 1 : truncated;
}

std::uint64_t CellKey(std::int32_t cx, std::int32_t cy) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
         static_cast<std::uint32_t>(cy);
}

// Cell key -> bucket number, open addressing with linear probing. Each level starts a new
// generation instead of clearing the slots.
class CellTable {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  void Reserve(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    mask_ = capacity - 1;
    slots_.assign(capacity, Slot{});
    // Eight bits per slot, yet small enough to stay in cache: most look-ups are for cells with no
    // point at all, and the bitmap answers those without touching the table.
    occupied_.assign(capacity / 8, 0);
    occupiedMask_ = capacity * 8 - 1;
  }
  void NextGeneration() {
    ++generation_;
    size_ = 0;
    std::fill(occupied_.begin(), occupied_.end(), 0);
  }

  std::uint32_t FindOrInsert(std::uint64_t key) {
    std::size_t at = Hash(key);
    while (slots_[at].generation == generation_) {
      if (slots_[at].key == key) return slots_[at].value;
      at = (at + 1) & mask_;
    }
    slots_[at] = Slot{key, size_, generation_};
    const std::size_t bit = Mark(key);
    occupied_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    return size_++;
  }

  std::uint32_t Find(std::uint64_t key) const {
    const std::size_t bit = Mark(key);
    if ((occupied_[bit >> 6] & (std::uint64_t{1} << (bit & 63))) == 0) return kNone;
    std::size_t at = Hash(key);
    while (slots_[at].generation == generation_) {
      if (slots_[at].key == key) return slots_[at].value;
      at = (at + 1) & mask_;
    }
    return kNone;
  }

  std::uint32_t Size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t value = 0;
    std::uint32_t generation = 0;
  };
  std::size_t Hash(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }

  std::size_t Mark(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0xD6E8FEB86659FD93ull) >> 24) & occupiedMask_;
  }

  std::vector<Slot> slots_;
  std::vector<std::uint64_t> occupied_;
  std::size_t occupiedMask_ = 0;
  std::size_t mask_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t generation_ = 0;
};

// The grouping of every level, with one set of buffers reused from level to level: the points in
// cells, each cell's points in list order with their coordinates beside them, and the points
// still to be compared (neither taken by a group nor already a seed).
class Grouper {
 public:
  Grouper(std::span<const GroupingPoint> points, double threshold)
      : points_(points), threshold_(threshold) {
    const std::size_t n = points.size();
    baseX_.resize(n);
    baseY_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TileCoordinates tile = ProjectToTile(points[i].longitude, points[i].latitude, 0);
      baseX_[i] = tile.x;
      baseY_[i] = tile.y;
    }
    const double cellWidth = threshold_ * kCellWidthInThresholds;
    oneCell_ = !std::isfinite(cellWidth) || !std::isnormal(1.0 / cellWidth);
    inverseCellWidth_ = oneCell_ ? 0 : 1.0 / cellWidth;
    slopes_.resize(n);
    slopeKnown_.assign(n, 0);
    bucketOf_.resize(n);
    positionOf_.resize(n);
    table_.Reserve(n);
  }

  void GroupLevel(std::int32_t zoom, std::vector<PointGroup>& groups, std::vector<float>& minZoom);

 private:
  struct Box {
    std::int32_t x0, x1, y0, y1;
    bool operator==(const Box&) const = default;
  };
  struct Cursor {
    std::uint32_t at;
    std::uint32_t end;
  };

  void Build(std::int32_t zoom);
  std::int32_t Cell(double coordinate) const {
    return oneCell_ ? 0 : CellOf(coordinate, inverseCellWidth_);
  }
  Box BoxAround(double x, double y) const;
  void OpenCursors(const Box& box, std::uint32_t after);
  void AddCursor(std::uint32_t bucket, std::uint32_t after);
  // Worked out once per point, the first time it seeds a group, and kept for every level.
  const Slope& SlopeAt(std::size_t point) {
    if (!slopeKnown_[point]) {
      slopes_[point] = Slope::At(points_[point].latitude);
      slopeKnown_[point] = 1;
    }
    return slopes_[point];
  }
  void Take(std::uint32_t at) { entries_[at].next = at + 1; }
  // The first entry at or after `at` still to be compared (the end of all entries when none).
  std::uint32_t Live(std::uint32_t at) {
    std::uint32_t root = at;
    while (entries_[root].next != root) root = entries_[root].next;
    while (entries_[at].next != root) {
      const std::uint32_t following = entries_[at].next;
      entries_[at].next = root;
      at = following;
    }
    return root;
  }

  std::span<const GroupingPoint> points_;
  double threshold_;
  double inverseCellWidth_ = 1;
  bool oneCell_ = false;
  std::vector<double> baseX_, baseY_;
  std::vector<Slope> slopes_;
  std::vector<std::uint8_t> slopeKnown_;

  double scale_ = 1;
  CellTable table_;
  std::vector<std::uint32_t> bucketOf_;     // point -> bucket, kNone without a finite position
  std::vector<std::uint32_t> bucketStart_;  // bucket b holds entries [start[b], start[b + 1])
  // A point in its cell: what a comparison reads, side by side. `next` is itself while the point
  // is still to be compared, else a later entry.
  struct Entry {
    double x, y;     // tile coordinates at this level
    float lon, lat;  // the single-precision position
    std::uint32_t index;
    std::uint32_t next;
  };
  std::vector<Entry> entries_;             // bucket by bucket, each in list order, then an end mark
  std::vector<std::uint32_t> positionOf_;  // point -> its entry
  std::vector<std::uint8_t> taken_;        // point -> compared already at this level
  std::vector<std::uint32_t> fill_;
  std::vector<Cursor> cursors_;
};

void Grouper::Build(std::int32_t zoom) {
  const std::size_t n = points_.size();
  // Tile coordinates at this level are those of level 0 times 2^zoom, exactly: the projection
  // scales its unit result by a power of two as its last step.
  scale_ = std::ldexp(1.0, zoom);
  table_.NextGeneration();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = baseX_[i] * scale_;
    const double y = baseY_[i] * scale_;
    // A point without finite coordinates is never closer than the threshold to anything.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      bucketOf_[i] = CellTable::kNone;
      continue;
    }
    bucketOf_[i] = table_.FindOrInsert(CellKey(Cell(x), Cell(y)));
  }
  const std::uint32_t buckets = table_.Size();
  bucketStart_.assign(buckets + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (bucketOf_[i] != CellTable::kNone) ++bucketStart_[bucketOf_[i] + 1];
  }
  std::partial_sum(bucketStart_.begin(), bucketStart_.end(), bucketStart_.begin());
  const std::uint32_t total = bucketStart_[buckets];
  entries_.resize(total + 1);
  taken_.assign(n, 0);
  fill_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t bucket = bucketOf_[i];
    if (bucket == CellTable::kNone) continue;
    const std::uint32_t at = fill_[bucket]++;
    entries_[at] = Entry{baseX_[i] * scale_,
                         baseY_[i] * scale_,
                         static_cast<float>(points_[i].longitude),
                         static_cast<float>(points_[i].latitude),
                         static_cast<std::uint32_t>(i),
                         at};
    positionOf_[i] = at;
  }
  entries_[total] = Entry{0, 0, 0, 0, 0, total};
}

Grouper::Box Grouper::BoxAround(double x, double y) const {
  if (oneCell_) return Box{0, 0, 0, 0};
  // The margin covers the rounding of the distance and of the box's own edges.
  const double eps = std::numeric_limits<double>::epsilon();
  const double mx = threshold_ * 1.01 + 8 * eps * (std::fabs(x) + threshold_);
  const double my = threshold_ * 1.01 + 8 * eps * (std::fabs(y) + threshold_);
  return Box{Cell(x - mx), Cell(x + mx), Cell(y - my), Cell(y + my)};
}

void Grouper::AddCursor(std::uint32_t bucket, std::uint32_t after) {
  const std::uint32_t begin = bucketStart_[bucket];
  const std::uint32_t end = bucketStart_[bucket + 1];
  const auto first =
      std::upper_bound(entries_.begin() + begin, entries_.begin() + end, after,
                       [](std::uint32_t index, const Entry& entry) { return index < entry.index; });
  const auto at = static_cast<std::uint32_t>(first - entries_.begin());
  if (at < end) cursors_.push_back(Cursor{Live(at), end});
}

void Grouper::OpenCursors(const Box& box, std::uint32_t after) {
  cursors_.clear();
  for (std::int64_t cx = box.x0; cx <= box.x1; ++cx) {
    for (std::int64_t cy = box.y0; cy <= box.y1; ++cy) {
      const std::uint32_t bucket =
          table_.Find(CellKey(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)));
      if (bucket != CellTable::kNone) AddCursor(bucket, after);
    }
  }
}

void Grouper::GroupLevel(std::int32_t zoom, std::vector<PointGroup>& groups,
                         std::vector<float>& minZoom) {
  Build(zoom);
  const std::size_t n = points_.size();
  for (std::size_t seed = 0; seed < n; ++seed) {
    const std::uint32_t ownBucket = bucketOf_[seed];
    if (ownBucket == CellTable::kNone) continue;
    // Already taken by a group of this level.
    if (taken_[seed] != 0) continue;
    const std::uint32_t own = positionOf_[seed];
    Take(own);

    const double px0 = baseX_[seed] * scale_;
    const double py0 = baseY_[seed] * scale_;
    double px = px0;
    double py = py0;
    Box box = BoxAround(px, py);
    // Every entry still to be compared lies after the seed in list order, so the cursors start
    // at their cells' beginnings; the seed's own cell is known without a look-up.
    cursors_.clear();
    const std::int32_t cx = Cell(px);
    const std::int32_t cy = Cell(py);
    for (std::int64_t x = box.x0; x <= box.x1; ++x) {
      for (std::int64_t y = box.y0; y <= box.y1; ++y) {
        const std::uint32_t bucket =
            x == cx && y == cy
                ? ownBucket
                : table_.Find(CellKey(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
        if (bucket == CellTable::kNone) continue;
        const std::uint32_t at = Live(bucketStart_[bucket]);
        if (at < bucketStart_[bucket + 1]) cursors_.push_back(Cursor{at, bucketStart_[bucket + 1]});
      }
    }
    if (cursors_.empty()) continue;

    PointGroup* group = nullptr;
    std::optional<GroupBuilder> builder;
    // The later points of the neighbouring cells, in list order: the order in which comparing
    // every pair would meet them, so each is compared with the centre as it stands at its turn.
    // A cursor always rests on an entry still to be compared, or at its cell's end.
    while (true) {
      std::size_t best = cursors_.size();
      std::uint32_t bestIndex = 0;
      for (std::size_t c = 0; c < cursors_.size(); ++c) {
        const Cursor& cursor = cursors_[c];
        if (cursor.at >= cursor.end) continue;
        const std::uint32_t index = entries_[cursor.at].index;
        if (best == cursors_.size() || index < bestIndex) {
          best = c;
          bestIndex = index;
        }
      }
      if (best == cursors_.size()) break;
      Cursor& cursor = cursors_[best];
      const std::uint32_t at = cursor.at;

      const Entry& entry = entries_[at];
      const bool near = builder ? builder->Near(entry.x, entry.y)
                                : TileDistance(px, py, entry.x, entry.y) < threshold_;
      if (!near) {
        cursor.at = Live(at + 1);
        continue;
      }
      if (group == nullptr) {
        group = &groups.emplace_back();
        builder.emplace(zoom, *group, threshold_, points_[seed].longitude, points_[seed].latitude,
                        px0, py0, SlopeAt(seed));
        builder->Add(static_cast<std::uint32_t>(seed), static_cast<float>(points_[seed].longitude),
                     static_cast<float>(points_[seed].latitude));
        minZoom[seed] = GroupedMinZoom(minZoom[seed], zoom);
      }
      builder->Add(bestIndex, entry.lon, entry.lat);
      taken_[bestIndex] = 1;
      minZoom[bestIndex] = GroupedMinZoom(minZoom[bestIndex], zoom);
      Take(at);
      cursor.at = Live(at + 1);
      if (!builder->Finite()) break;
      px = builder->X();
      py = builder->Y();
      const Box moved = BoxAround(px, py);
      if (!(moved == box)) {
        box = moved;
        OpenCursors(box, bestIndex);
      }
    }
    if (builder) builder->Finish();
  }
}

}  // namespace

GroupingResult GroupMarkerPositions(std::span<const GroupingPoint> points, float distance) {
  GroupingResult result;
  result.minZoom.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) result.minZoom[i] = points[i].minZoom;
  const auto threshold = static_cast<double>(distance);
  // Nothing is closer than a threshold that is not positive.
  if (!(threshold > 0) || points.size() < 2) return result;

  Grouper grouper(points, threshold);
  for (std::int32_t zoom = kGroupingMaxZoom; zoom >= kGroupingMinZoom; --zoom) {
    grouper.GroupLevel(zoom, result.groups, result.minZoom);
  }
  return result;
}

}  // namespace rorizar
