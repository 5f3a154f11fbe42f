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

// A group being built: the running sums of the members' single-precision positions. Summing in
// join order gives exactly the sum of all members added up from the first, so the centre is the
// same as when it is summed afresh after every join.
class GroupBuilder {
 public:
  GroupBuilder(std::int32_t zoom, PointGroup& group) : zoom_(zoom), group_(group) {
    group_.zoom = zoom;
  }

  void Add(std::uint32_t index, const GroupingPoint& point) {
    group_.members.push_back(index);
    sumX_ += static_cast<float>(point.longitude);
    sumY_ += static_cast<float>(point.latitude);
    const auto count = static_cast<float>(group_.members.size());
    group_.centerX = sumX_ / count;
    group_.centerY = sumY_ / count;
    const TileCoordinates tile = ProjectToTile(static_cast<double>(group_.centerX),
                                               static_cast<double>(group_.centerY), zoom_);
    group_.tilePositionX = tile.x;
    group_.tilePositionY = tile.y;
  }

 private:
  std::int32_t zoom_;
  PointGroup& group_;
  float sumX_ = 0;
  float sumY_ = 0;
};

// Cells are square, 2.5 thresholds wide, so that every point closer than the threshold to a
// centre lies in the at most 2 × 2 cells that the centre's box (the threshold plus a margin for
// rounding) touches. Cell numbers are clamped to 32 bits: clamping keeps neighbours neighbours,
// and a point beyond the clamp only shares its cell with other far points, which the exact test
// then tells apart.
constexpr double kCellWidthInThresholds = 2.5;
constexpr double kCellLimit = 2147483000.0;

std::int32_t CellOf(double coordinate, double cellWidth) {
  const double cell = std::floor(coordinate / cellWidth);
  if (!(cell > -kCellLimit)) return static_cast<std::int32_t>(-kCellLimit);
  if (!(cell < kCellLimit)) return static_cast<std::int32_t>(kCellLimit);
  return static_cast<std::int32_t>(cell);
}

std::uint64_t CellKey(std::int32_t cx, std::int32_t cy) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
         static_cast<std::uint32_t>(cy);
}

// Cell key -> bucket number, open addressing with linear probing; rebuilt for every level.
class CellTable {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  void Reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    mask_ = capacity - 1;
    keys_.assign(capacity, 0);
    values_.assign(capacity, kNone);
    size_ = 0;
  }

  std::uint32_t FindOrInsert(std::uint64_t key) {
    std::size_t slot = Slot(key);
    while (values_[slot] != kNone) {
      if (keys_[slot] == key) return values_[slot];
      slot = (slot + 1) & mask_;
    }
    keys_[slot] = key;
    values_[slot] = size_;
    return size_++;
  }

  std::uint32_t Find(std::uint64_t key) const {
    std::size_t slot = Slot(key);
    while (values_[slot] != kNone) {
      if (keys_[slot] == key) return values_[slot];
      slot = (slot + 1) & mask_;
    }
    return kNone;
  }

  std::uint32_t Size() const { return size_; }

 private:
  std::size_t Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask_;
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t mask_ = 0;
  std::uint32_t size_ = 0;
};

// One zoom level: the points in cells, each cell's points in list order, and the points still
// to be compared (neither taken by a group nor already a seed).
class Level {
 public:
  Level(std::span<const GroupingPoint> points, std::span<const double> baseX,
        std::span<const double> baseY, double threshold, std::int32_t zoom)
      : points_(points), baseX_(baseX), baseY_(baseY), threshold_(threshold), zoom_(zoom) {}

  void Group(std::vector<PointGroup>& groups, std::vector<float>& minZoom, CellTable& table);

 private:
  struct Box {
    std::int32_t x0, x1, y0, y1;
    bool operator==(const Box&) const = default;
  };

  void Build(CellTable& table);
  Box BoxAround(double x, double y) const;
  void OpenCursors(const Box& box, std::uint32_t after, const CellTable& table);
  void Take(std::uint32_t index) {
    const std::uint32_t at = positionOf_[index];
    next_[at] = at + 1;
  }
  // The first entry at or after `at` still to be compared (the end of all entries when none).
  std::uint32_t Live(std::uint32_t at) {
    std::uint32_t root = at;
    while (next_[root] != root) root = next_[root];
    while (next_[at] != root) {
      const std::uint32_t following = next_[at];
      next_[at] = root;
      at = following;
    }
    return root;
  }

  std::span<const GroupingPoint> points_;
  std::span<const double> baseX_;
  std::span<const double> baseY_;
  double threshold_;
  std::int32_t zoom_;
  double scale_ = 1;
  double cellWidth_ = 1;
  bool oneCell_ = false;

  std::vector<double> x_, y_;
  std::vector<bool> placed_;
  std::vector<std::uint32_t> bucketStart_;  // bucket b holds entries [start[b], start[b + 1])
  std::vector<std::uint32_t> entries_;      // point indexes, bucket by bucket, each in list order
  std::vector<std::uint32_t> positionOf_;   // point index -> its entry
  std::vector<std::uint32_t> next_;         // entry -> a later entry; equal when still to compare

  struct Cursor {
    std::uint32_t at;
    std::uint32_t end;
  };
  std::vector<Cursor> cursors_;
};

void Level::Build(CellTable& table) {
  const std::size_t n = points_.size();
  scale_ = std::ldexp(1.0, zoom_);
  cellWidth_ = threshold_ * kCellWidthInThresholds;
  oneCell_ = !std::isfinite(cellWidth_);
  x_.resize(n);
  y_.resize(n);
  placed_.assign(n, false);
  table.Reset(n);

  // Tile coordinates at this level are those of level 0 times 2^zoom, exactly: the projection
  // scales its unit result by a power of two as its last step.
  std::vector<std::uint32_t> bucketOf(n, CellTable::kNone);
  for (std::size_t i = 0; i < n; ++i) {
    x_[i] = baseX_[i] * scale_;
    y_[i] = baseY_[i] * scale_;
    // A point without finite coordinates is never closer than the threshold to anything.
    if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) continue;
    const std::int32_t cx = oneCell_ ? 0 : CellOf(x_[i], cellWidth_);
    const std::int32_t cy = oneCell_ ? 0 : CellOf(y_[i], cellWidth_);
    bucketOf[i] = table.FindOrInsert(CellKey(cx, cy));
    placed_[i] = true;
  }
  const std::uint32_t buckets = table.Size();
  bucketStart_.assign(buckets + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (placed_[i]) ++bucketStart_[bucketOf[i] + 1];
  }
  std::partial_sum(bucketStart_.begin(), bucketStart_.end(), bucketStart_.begin());
  const std::uint32_t total = bucketStart_[buckets];
  entries_.resize(total);
  positionOf_.assign(n, total);
  std::vector<std::uint32_t> fill(bucketStart_.begin(), bucketStart_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (!placed_[i]) continue;
    const std::uint32_t at = fill[bucketOf[i]]++;
    entries_[at] = static_cast<std::uint32_t>(i);
    positionOf_[i] = at;
  }
  next_.resize(total + 1);
  std::iota(next_.begin(), next_.end(), 0u);
}

Level::Box Level::BoxAround(double x, double y) const {
  if (oneCell_) return Box{0, 0, 0, 0};
  // The margin covers the rounding of the distance and of the box's own edges.
  const double eps = std::numeric_limits<double>::epsilon();
  const double mx = threshold_ * 1.01 + 8 * eps * (std::fabs(x) + threshold_);
  const double my = threshold_ * 1.01 + 8 * eps * (std::fabs(y) + threshold_);
  return Box{CellOf(x - mx, cellWidth_), CellOf(x + mx, cellWidth_), CellOf(y - my, cellWidth_),
             CellOf(y + my, cellWidth_)};
}

void Level::OpenCursors(const Box& box, std::uint32_t after, const CellTable& table) {
  cursors_.clear();
  for (std::int64_t cx = box.x0; cx <= box.x1; ++cx) {
    for (std::int64_t cy = box.y0; cy <= box.y1; ++cy) {
      const std::uint32_t bucket =
          table.Find(CellKey(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)));
      if (bucket == CellTable::kNone) continue;
      const auto begin = entries_.begin() + bucketStart_[bucket];
      const auto end = entries_.begin() + bucketStart_[bucket + 1];
      const auto first = std::upper_bound(begin, end, after);
      if (first == end) continue;
      cursors_.push_back(
          Cursor{static_cast<std::uint32_t>(first - entries_.begin()), bucketStart_[bucket + 1]});
    }
  }
}

void Level::Group(std::vector<PointGroup>& groups, std::vector<float>& minZoom, CellTable& table) {
  Build(table);
  const std::size_t n = points_.size();
  for (std::size_t seed = 0; seed < n; ++seed) {
    if (!placed_[seed]) continue;
    const std::uint32_t at = positionOf_[seed];
    // Already taken by a group of this level.
    if (next_[at] != at) continue;
    Take(static_cast<std::uint32_t>(seed));

    double px = x_[seed];
    double py = y_[seed];
    Box box = BoxAround(px, py);
    OpenCursors(box, static_cast<std::uint32_t>(seed), table);
    PointGroup* group = nullptr;
    std::optional<GroupBuilder> builder;

    // The later points of the neighbouring cells, in list order: the order in which comparing
    // every pair would meet them, so each is compared with the centre as it stands at its turn.
    while (true) {
      std::size_t best = cursors_.size();
      std::uint32_t bestIndex = 0;
      for (std::size_t c = 0; c < cursors_.size(); ++c) {
        Cursor& cursor = cursors_[c];
        cursor.at = Live(cursor.at);
        if (cursor.at >= cursor.end) continue;
        const std::uint32_t index = entries_[cursor.at];
        if (best == cursors_.size() || index < bestIndex) {
          best = c;
          bestIndex = index;
        }
      }
      if (best == cursors_.size()) break;

      if (!(TileDistance(px, py, x_[bestIndex], y_[bestIndex]) < threshold_)) {
        ++cursors_[best].at;
        continue;
      }
      if (group == nullptr) {
        group = &groups.emplace_back();
        builder.emplace(zoom_, *group);
        builder->Add(static_cast<std::uint32_t>(seed), points_[seed]);
        minZoom[seed] = GroupedMinZoom(minZoom[seed], zoom_);
      }
      builder->Add(bestIndex, points_[bestIndex]);
      minZoom[bestIndex] = GroupedMinZoom(minZoom[bestIndex], zoom_);
      Take(bestIndex);
      px = group->tilePositionX;
      py = group->tilePositionY;
      if (!std::isfinite(px) || !std::isfinite(py)) break;
      const Box moved = BoxAround(px, py);
      if (!(moved == box)) {
        box = moved;
        OpenCursors(box, bestIndex, table);
      }
    }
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

  std::vector<double> baseX(points.size());
  std::vector<double> baseY(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TileCoordinates tile = ProjectToTile(points[i].longitude, points[i].latitude, 0);
    baseX[i] = tile.x;
    baseY[i] = tile.y;
  }
  CellTable table;
  for (std::int32_t zoom = kGroupingMaxZoom; zoom >= kGroupingMinZoom; --zoom) {
    Level level(points, baseX, baseY, threshold, zoom);
    level.Group(result.groups, result.minZoom, table);
  }
  return result;
}

}  // namespace rorizar
