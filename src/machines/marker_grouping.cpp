#include "machines/marker_grouping.hpp"

#include <algorithm>
#include <bit>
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

// Squared distances below the first bound are surely closer than `limit`, those at or above the
// second surely not, whatever the rounding of the square root that the comparison itself takes:
// the bounds keep a relative margin of 10^-12, far above that rounding. Between them the square
// root decides, so the answer is always that of comparing the distance.
double SureWithin(double limit) {
  return limit > 0 ? limit * limit * (1 - 1e-12) : -1;
}
double SureBeyond(double limit) {
  return limit * limit * (1 + 1e-12);
}

// Whether (ax, ay) and (bx, by) are closer than `limit`, exactly as TileDistance compares.
bool CloserThan(double ax, double ay, double bx, double by, double limit, double sureIn,
                double sureOut) {
  const double dx = ax - bx;
  const double dy = ay - by;
  const double squared = dx * dx + dy * dy;
  if (squared < sureIn) return true;
  if (squared >= sureOut) return false;
  return std::sqrt(squared) < limit;
}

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
    const double in = threshold_ - error_;
    const double out = threshold_ + error_;
    approxIn_ = SureWithin(in);
    approxOut_ = SureBeyond(out);
  }

  // Whether a point at (x, y) is closer than the threshold to the centre as it stands.
  bool Near(double x, double y) {
    if (!exact_) {
      const double dx = approxX_ - x;
      const double dy = approxY_ - y;
      const double squared = dx * dx + dy * dy;
      if (squared < approxIn_) return true;
      if (!(squared < approxOut_)) return false;
      const double distance = std::sqrt(squared);
      if (distance < threshold_ - error_) return true;
      if (distance >= threshold_ + error_) return false;
      Project();
    }
    return CloserThan(group_.tilePositionX, group_.tilePositionY, x, y, threshold_, exactIn_,
                      exactOut_);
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
  double exactIn_ = SureWithin(threshold_), exactOut_ = SureBeyond(threshold_);
  double approxIn_ = -1, approxOut_ = 0;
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

// Cells are square and a power of two of tiles wide, at least 2.05 thresholds, so that every
// point closer than the threshold to a centre lies in the at most 2 × 2 cells that the centre's
// box (the threshold plus a margin for rounding) touches. Being powers of two, the cells of one
// level are each exactly four cells of the level above; numbered along a Z-order curve, a cell
// of any level is then one stretch of the points sorted once by their finest cell. So a level's
// cells come from the level above by merging neighbouring stretches, and neighbouring cells lie
// near each other in memory: no level scatters every point into a table, and the cells around a
// seed are fetched a few seeds ahead of its turn.
//
// Cell numbers are offset to be positive and clamped to 31 bits: clamping keeps neighbours
// neighbours, and a point beyond the clamp only shares its cell with other far points, which the
// exact test then tells apart.
constexpr std::int32_t kFinestShift = kGroupingMaxZoom;  // cell of zoom z = finest cell >> (20 - z)
constexpr double kCellOffset = 1073741824.0;             // 2^30
constexpr std::uint32_t kCellMax = 2147483647u;          // 2^31 - 1

// `scale` is an exact power of two, so the product is the point's coordinate in cells of the
// finest level whatever level it was given at; the floor is taken by hand since without SSE4.1
// std::floor is a library call.
std::uint32_t FinestCell(double coordinate, double scale) {
  const double cell = coordinate * scale;
  if (!(cell > -kCellOffset)) return 0;
  if (!(cell < kCellOffset - 1.0)) return kCellMax;
  const auto truncated = static_cast<std::int64_t>(cell);
  const std::int64_t floor = static_cast<double>(truncated) > cell ? truncated - 1 : truncated;
  return static_cast<std::uint32_t>(floor + static_cast<std::int64_t>(kCellOffset));
}

// The bits of x spread to the even places.
std::uint64_t Spread(std::uint32_t x) {
  std::uint64_t v = x;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | (v << 2)) & 0x3333333333333333ull;
  v = (v | (v << 1)) & 0x5555555555555555ull;
  return v;
}

std::uint64_t CellKey(std::uint32_t cx, std::uint32_t cy) {
  return Spread(cx) | (Spread(cy) << 1);
}

// The grouping of every level, with one set of buffers reused from level to level: the points
// in cells, each cell's points in list order with their coordinates beside them, and the points
// still to be compared (neither taken by a group nor already a seed).
class Grouper {
 public:
  Grouper(std::span<const GroupingPoint> points, double threshold);

  void GroupLevel(std::int32_t zoom, std::vector<PointGroup>& groups, std::vector<float>& minZoom);

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct Box {
    std::uint32_t x0, x1, y0, y1;
    bool operator==(const Box&) const = default;
  };
  struct Cursor {
    std::uint32_t at;
    std::uint32_t end;
  };
  // A point in its cell: what a comparison reads, side by side. `next` is itself while the point
  // is still to be compared, else a later entry of its cell (or the cell's end).
  struct Entry {
    double x, y;     // tile coordinates at level 0
    float lon, lat;  // the single-precision position
    std::uint32_t index;
    std::uint32_t next;
  };
  // The points of one cell of the current level: entries [start, end), in list order.
  struct Run {
    std::uint64_t key;
    std::uint32_t start;
    std::uint32_t end;
  };
  // Where a point is at the current level: its entry and its cell's run.
  struct Place {
    std::uint32_t entry;
    std::uint32_t run;
  };
  // A seed's cells, looked up a few seeds ahead so that their memory is on its way when the
  // seed's turn comes.
  struct Staged {
    Box box;
    std::uint32_t count;
    std::uint32_t run[4];
  };
  static constexpr std::size_t kAhead = 16;
  static constexpr std::size_t kRing = 32;

  void SortFinest();
  void MergeLevel();
  std::uint32_t Cell(double coordinate) const {
    return oneCell_ ? 0 : FinestCell(coordinate, toFinest_) >> shift_;
  }
  Box BoxAround(double x, double y) const;
  // The run of the cell with `key`, searched outward from the run `near`; kNone when the cell
  // holds no point.
  std::uint32_t FindRun(std::uint64_t key, std::uint32_t near) const;
  void StageRuns(std::size_t seed, Staged& staged) const;
  void OpenCursors(const Box& box, std::uint32_t near, std::uint32_t after);
  // Worked out once per point, the first time it seeds a group, and kept for every level.
  const Slope& SlopeAt(std::size_t point) {
    if (!slopeKnown_[point]) {
      slopes_[point] = Slope::At(points_[point].latitude);
      slopeKnown_[point] = 1;
    }
    return slopes_[point];
  }
  void Take(std::uint32_t at) { entries_[at].next = at + 1; }
  // The first entry at or after `at` and before `end` still to be compared (`end` when none).
  std::uint32_t Live(std::uint32_t at, std::uint32_t end) {
    std::uint32_t root = at;
    while (root < end && entries_[root].next != root) root = entries_[root].next;
    while (at < root) {
      const std::uint32_t following = entries_[at].next;
      entries_[at].next = root;
      at = following;
    }
    return root;
  }
  bool Taken(std::size_t point) const { return ((taken_[point >> 6] >> (point & 63)) & 1) != 0; }
  static void Mark(std::vector<std::uint64_t>& bits, std::size_t point) {
    bits[point >> 6] |= std::uint64_t{1} << (point & 63);
  }

  std::span<const GroupingPoint> points_;
  double threshold_;
  double sureIn_ = SureWithin(threshold_), sureOut_ = SureBeyond(threshold_);
  double toFinestAtZero_ = 1;  // level-0 tiles -> finest cells
  bool oneCell_ = false;
  std::vector<double> baseX_, baseY_;
  std::vector<Slope> slopes_;
  std::vector<std::uint8_t> slopeKnown_;

  std::int32_t zoom_ = kGroupingMaxZoom + 1;
  double scale_ = 1;     // level-0 tiles -> tiles of this level
  double toFinest_ = 1;  // tiles of this level -> finest cells
  std::int32_t shift_ = 0;
  std::vector<Entry> entries_, spare_;
  std::vector<Run> runs_, spareRuns_;
  // One bit per hashed cell key, set for every cell that holds a point: most cells looked up
  // around a seed of a sparse level are empty, and this answers for them from the cache.
  std::vector<std::uint64_t> occupied_;
  std::uint64_t occupiedMask_ = 0;
  static std::uint64_t OccupiedBit(std::uint64_t key, std::uint64_t mask) {
    return ((key * 0xD6E8FEB86659FD93ull) >> 20) & mask;
  }
  void MarkOccupied();
  // Points with no other point closer than the threshold, a bit each: such a point seeds no
  // group. Each level keeps only points that were alone at the level above, since distances
  // halve from one level to the next; once few are left the search is not worth its pass.
  std::vector<std::uint64_t> alone_;
  bool searchAlone_ = true;
  bool Alone(std::size_t point) const { return ((alone_[point >> 6] >> (point & 63)) & 1) != 0; }
  void FindAlone();
  std::vector<Place> placeOf_;        // point -> where it is; entry kNone without a finite position
  std::vector<std::uint64_t> taken_;  // point -> taken by a group of this level, a bit each
  std::vector<std::uint64_t> grouped_;  // point -> in a group of this level, a bit each
  std::vector<Cursor> cursors_;
  Staged staged_[kRing];
};

Grouper::Grouper(std::span<const GroupingPoint> points, double threshold)
    : points_(points), threshold_(threshold) {
  const std::size_t n = points.size();
  baseX_.resize(n);
  baseY_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TileCoordinates tile = ProjectToTile(points[i].longitude, points[i].latitude, 0);
    baseX_[i] = tile.x;
    baseY_[i] = tile.y;
  }
  // The cell width 2^k tiles; a threshold so small or so large that such a width would leave
  // the range where scaling by powers of two stays exact puts every point in one cell.
  // The exponent is checked before it becomes an integer: an unbounded threshold has none.
  const double exponent = std::ceil(std::log2(threshold_ * 2.05));
  oneCell_ = !(exponent >= -200 && exponent <= 200);
  toFinestAtZero_ = oneCell_ ? 1 : std::ldexp(1.0, kFinestShift - static_cast<int>(exponent));
  slopes_.resize(n);
  slopeKnown_.assign(n, 0);
  placeOf_.resize(n);
  taken_.resize((n + 63) / 64);
  grouped_.resize((n + 63) / 64);
  alone_.assign((n + 63) / 64, ~std::uint64_t{0});
  SortFinest();
}

void Grouper::SortFinest() {
  const std::size_t n = points_.size();
  struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    placeOf_[i] = Place{kNone, kNone};
    // A point without finite coordinates is never closer than the threshold to anything. (One
    // whose coordinates overflow only at the higher levels is kept: it can group only at the
    // lower ones, where it compares as any other point.)
    if (!std::isfinite(baseX_[i]) || !std::isfinite(baseY_[i])) continue;
    const std::uint64_t key = oneCell_ ? 0
                                       : CellKey(FinestCell(baseX_[i], toFinestAtZero_),
                                                 FinestCell(baseY_[i], toFinestAtZero_));
    keyed.push_back(Keyed{key, static_cast<std::uint32_t>(i)});
  }
  // Least significant digit first, each pass stable: equal cells keep list order. A digit in
  // which all keys agree needs no pass.
  std::vector<Keyed> other(keyed.size());
  constexpr int kDigitBits = 8;
  constexpr std::uint64_t kDigitMask = (1u << kDigitBits) - 1;
  std::uint64_t differ = 0;
  for (const Keyed& k : keyed) differ |= k.key ^ keyed.front().key;
  for (int low = 0; low < 64; low += kDigitBits) {
    if (((differ >> low) & kDigitMask) == 0) continue;
    std::uint32_t count[(1u << kDigitBits) + 1] = {};
    for (const Keyed& k : keyed) ++count[((k.key >> low) & kDigitMask) + 1];
    std::partial_sum(std::begin(count), std::end(count), std::begin(count));
    for (const Keyed& k : keyed) other[count[(k.key >> low) & kDigitMask]++] = k;
    keyed.swap(other);
  }
  entries_.resize(keyed.size());
  runs_.clear();
  for (std::size_t at = 0; at < keyed.size(); ++at) {
    const std::uint32_t i = keyed[at].index;
    if (runs_.empty() || runs_.back().key != keyed[at].key) {
      runs_.push_back(Run{keyed[at].key, static_cast<std::uint32_t>(at), 0});
    }
    runs_.back().end = static_cast<std::uint32_t>(at + 1);
    entries_[at] = Entry{baseX_[i],
                         baseY_[i],
                         static_cast<float>(points_[i].longitude),
                         static_cast<float>(points_[i].latitude),
                         i,
                         static_cast<std::uint32_t>(at)};
    placeOf_[i] =
        Place{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(runs_.size() - 1)};
  }
  MarkOccupied();
}

// The cells of the next level down: each is up to four neighbouring cells of this one, whose
// points are merged back into list order.
void Grouper::MergeLevel() {
  spare_.resize(entries_.size());
  spareRuns_.clear();
  std::uint32_t out = 0;
  // Each point comes out still to be compared at the new level.
  auto move = [&](std::uint32_t at, std::uint32_t run) {
    Entry entry = entries_[at];
    entry.next = out;
    spare_[out] = entry;
    placeOf_[entry.index] = Place{out, run};
    ++out;
  };
  for (std::size_t r = 0; r < runs_.size();) {
    const std::uint64_t key = oneCell_ ? 0 : runs_[r].key >> 2;
    std::size_t last = r + 1;
    while (last < runs_.size() && (oneCell_ ? 0 : runs_[last].key >> 2) == key) ++last;
    const auto run = static_cast<std::uint32_t>(spareRuns_.size());
    const std::uint32_t start = out;
    if (last == r + 1) {
      // A cell alone in its parent: its points move as they are.
      for (std::uint32_t at = runs_[r].start; at < runs_[r].end; ++at) move(at, run);
      spareRuns_.push_back(Run{key, start, out});
      r = last;
      continue;
    }
    Cursor heads[4];
    std::size_t count = 0;
    for (std::size_t c = r; c < last; ++c) heads[count++] = Cursor{runs_[c].start, runs_[c].end};
    while (true) {
      std::size_t best = count;
      std::uint32_t bestIndex = 0;
      for (std::size_t c = 0; c < count; ++c) {
        if (heads[c].at >= heads[c].end) continue;
        const std::uint32_t index = entries_[heads[c].at].index;
        if (best == count || index < bestIndex) {
          best = c;
          bestIndex = index;
        }
      }
      if (best == count) break;
      move(heads[best].at++, run);
    }
    spareRuns_.push_back(Run{key, start, out});
    r = last;
  }
  entries_.swap(spare_);
  runs_.swap(spareRuns_);
  MarkOccupied();
}

Grouper::Box Grouper::BoxAround(double x, double y) const {
  if (oneCell_) return Box{0, 0, 0, 0};
  // The margin covers the rounding of the distance and of the box's own edges.
  const double eps = std::numeric_limits<double>::epsilon();
  const double mx = threshold_ * 1.01 + 8 * eps * (std::fabs(x) + threshold_);
  const double my = threshold_ * 1.01 + 8 * eps * (std::fabs(y) + threshold_);
  return Box{Cell(x - mx), Cell(x + mx), Cell(y - my), Cell(y + my)};
}

void Grouper::MarkOccupied() {
  std::size_t bits = 512;
  while (bits < runs_.size() * 8) bits *= 2;
  occupied_.assign(bits / 64, 0);
  occupiedMask_ = bits - 1;
  for (const Run& run : runs_) {
    const std::uint64_t bit = OccupiedBit(run.key, occupiedMask_);
    occupied_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

std::uint32_t Grouper::FindRun(std::uint64_t key, std::uint32_t near) const {
  const auto size = static_cast<std::uint32_t>(runs_.size());
  std::uint32_t low, high;  // the run sought, if any, is in [low, high)
  if (runs_[near].key == key) return near;
  const std::uint64_t bit = OccupiedBit(key, occupiedMask_);
  if ((occupied_[bit >> 6] & (std::uint64_t{1} << (bit & 63))) == 0) return kNone;
  if (runs_[near].key < key) {
    std::uint32_t step = 1;
    low = near + 1;
    while (true) {
      const std::uint64_t probe = std::uint64_t{near} + step;
      if (probe >= size) {
        high = size;
        break;
      }
      if (runs_[probe].key >= key) {
        high = static_cast<std::uint32_t>(probe) + 1;
        break;
      }
      low = static_cast<std::uint32_t>(probe) + 1;
      step *= 2;
    }
  } else {
    std::uint32_t step = 1;
    high = near;
    while (true) {
      if (step > near) {
        low = 0;
        break;
      }
      const std::uint32_t probe = near - step;
      if (runs_[probe].key <= key) {
        low = probe;
        break;
      }
      high = probe;
      step *= 2;
    }
  }
  const auto found = std::lower_bound(runs_.begin() + low, runs_.begin() + high, key,
                                      [](const Run& run, std::uint64_t k) { return run.key < k; });
  if (found == runs_.begin() + high || found->key != key) return kNone;
  return static_cast<std::uint32_t>(found - runs_.begin());
}

void Grouper::StageRuns(std::size_t seed, Staged& staged) const {
  const Place place = placeOf_[seed];
  staged.box = BoxAround(baseX_[seed] * scale_, baseY_[seed] * scale_);
  staged.count = 0;
  for (std::uint32_t cx = staged.box.x0; cx <= staged.box.x1; ++cx) {
    for (std::uint32_t cy = staged.box.y0; cy <= staged.box.y1; ++cy) {
      const std::uint32_t run = FindRun(CellKey(cx, cy), place.run);
      if (run == kNone) continue;
      if (staged.count < 4) staged.run[staged.count] = run;
      ++staged.count;
      __builtin_prefetch(&entries_[runs_[run].start]);
    }
  }
}

void Grouper::OpenCursors(const Box& box, std::uint32_t near, std::uint32_t after) {
  cursors_.clear();
  for (std::uint32_t cx = box.x0; cx <= box.x1; ++cx) {
    for (std::uint32_t cy = box.y0; cy <= box.y1; ++cy) {
      const std::uint32_t run = FindRun(CellKey(cx, cy), near);
      if (run == kNone) continue;
      const std::uint32_t begin = runs_[run].start;
      const std::uint32_t end = runs_[run].end;
      const auto first = std::upper_bound(
          entries_.begin() + begin, entries_.begin() + end, after,
          [](std::uint32_t index, const Entry& entry) { return index < entry.index; });
      const auto at = static_cast<std::uint32_t>(first - entries_.begin());
      if (at < end) cursors_.push_back(Cursor{Live(at, end), end});
    }
  }
}

void Grouper::FindAlone() {
  if (!searchAlone_) return;
  std::size_t left = 0;
  // A point is alone when none of the points of the cells its box touches is closer than the
  // threshold; a point with many points around it is left not alone without searching them all.
  constexpr int kBudget = 24;
  for (std::uint32_t r = 0; r < runs_.size(); ++r) {
    for (std::uint32_t at = runs_[r].start; at < runs_[r].end; ++at) {
      const Entry& entry = entries_[at];
      if (!Alone(entry.index)) continue;
      const double x = entry.x * scale_;
      const double y = entry.y * scale_;
      const Box box = BoxAround(x, y);
      int budget = kBudget;
      bool near = false;
      for (std::uint32_t cx = box.x0; cx <= box.x1 && !near; ++cx) {
        for (std::uint32_t cy = box.y0; cy <= box.y1 && !near; ++cy) {
          const std::uint32_t run = FindRun(CellKey(cx, cy), r);
          if (run == kNone) continue;
          for (std::uint32_t other = runs_[run].start; other < runs_[run].end; ++other) {
            if (other == at) continue;
            if (--budget < 0 || TileDistance(x, y, entries_[other].x * scale_,
                                             entries_[other].y * scale_) < threshold_) {
              near = true;
              break;
            }
          }
        }
      }
      if (near) {
        alone_[entry.index >> 6] &= ~(std::uint64_t{1} << (entry.index & 63));
      } else {
        ++left;
      }
    }
  }
  if (left * 16 < points_.size()) {
    searchAlone_ = false;
    std::fill(alone_.begin(), alone_.end(), 0);
  }
}

void Grouper::GroupLevel(std::int32_t zoom, std::vector<PointGroup>& groups,
                         std::vector<float>& minZoom) {
  if (zoom_ <= kGroupingMaxZoom) MergeLevel();
  zoom_ = zoom;
  // Tile coordinates at this level are those of level 0 times 2^zoom, exactly: the projection
  // scales its unit result by a power of two as its last step.
  scale_ = std::ldexp(1.0, zoom);
  toFinest_ = toFinestAtZero_ / scale_;
  shift_ = kFinestShift - zoom;
  std::fill(taken_.begin(), taken_.end(), 0);
  FindAlone();
  std::fill(grouped_.begin(), grouped_.end(), 0);
  const std::size_t n = points_.size();

  // A seed's memory is fetched in two steps ahead of its turn: its own entry and cell first,
  // then, once those are at hand, the cells around it. Whether it is taken only ever changes
  // to yes, so a seed found taken ahead is taken at its turn too.
  auto wanted = [&](std::size_t s) {
    return s < n && placeOf_[s].entry != kNone && !Taken(s) && !Alone(s);
  };
  auto fetchOwn = [&](std::size_t s) {
    if (!wanted(s)) return;
    __builtin_prefetch(&entries_[placeOf_[s].entry]);
    __builtin_prefetch(&runs_[placeOf_[s].run]);
  };
  auto stage = [&](std::size_t s) {
    if (wanted(s)) StageRuns(s, staged_[s % kRing]);
  };
  for (std::size_t s = 0; s < kAhead; ++s) fetchOwn(s);
  for (std::size_t s = 0; s < kAhead / 2; ++s) stage(s);

  for (std::size_t seed = 0; seed < n; ++seed) {
    fetchOwn(seed + kAhead);
    stage(seed + kAhead / 2);
    const Place place = placeOf_[seed];
    if (place.entry == kNone) continue;
    // Already taken by a group of this level.
    if (Taken(seed)) continue;
    Take(place.entry);
    if (Alone(seed)) continue;

    const double px0 = baseX_[seed] * scale_;
    const double py0 = baseY_[seed] * scale_;
    double px = px0;
    double py = py0;
    const Staged& staged = staged_[seed % kRing];
    Box box = staged.box;
    // Every entry still to be compared lies after the seed in list order, so the cursors start
    // at their cells' beginnings.
    cursors_.clear();
    if (staged.count > 4) {
      // Only a box beyond the cells' clamp can touch more than four cells.
      OpenCursors(box, place.run, static_cast<std::uint32_t>(seed));
    } else {
      for (std::uint32_t c = 0; c < staged.count; ++c) {
        const Run& run = runs_[staged.run[c]];
        const std::uint32_t at = Live(run.start, run.end);
        if (at < run.end) cursors_.push_back(Cursor{at, run.end});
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
      const double x = entry.x * scale_;
      const double y = entry.y * scale_;
      const bool near =
          builder ? builder->Near(x, y) : CloserThan(px, py, x, y, threshold_, sureIn_, sureOut_);
      if (!near) {
        cursor.at = Live(at + 1, cursor.end);
        continue;
      }
      if (group == nullptr) {
        group = &groups.emplace_back();
        builder.emplace(zoom, *group, threshold_, points_[seed].longitude, points_[seed].latitude,
                        px0, py0, SlopeAt(seed));
        builder->Add(static_cast<std::uint32_t>(seed), static_cast<float>(points_[seed].longitude),
                     static_cast<float>(points_[seed].latitude));
        Mark(grouped_, seed);
      }
      builder->Add(bestIndex, entry.lon, entry.lat);
      Mark(taken_, bestIndex);
      Mark(grouped_, bestIndex);
      Take(at);
      cursor.at = Live(at + 1, cursor.end);
      if (!builder->Finite()) break;
      px = builder->X();
      py = builder->Y();
      const Box moved = BoxAround(px, py);
      if (!(moved == box)) {
        box = moved;
        OpenCursors(box, place.run, bestIndex);
      }
    }
    if (builder) builder->Finish();
  }
  // A point is in at most one group of a level, so the range rule's order within it is free.
  for (std::size_t word = 0; word < grouped_.size(); ++word) {
    for (std::uint64_t bits = grouped_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      minZoom[i] = GroupedMinZoom(minZoom[i], zoom);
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

  Grouper grouper(points, threshold);
  for (std::int32_t zoom = kGroupingMaxZoom; zoom >= kGroupingMinZoom; --zoom) {
    grouper.GroupLevel(zoom, result.groups, result.minZoom);
  }
  return result;
}

}  // namespace rorizar
