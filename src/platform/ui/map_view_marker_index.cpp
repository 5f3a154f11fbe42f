/*
 * Keeps a lazily updated spatial index of markers: edits only queue a slot number, and the next
 * query applies the queue before it reads anything. Sync carries each queued slot into the built
 * grids through RemoveFrom and AddTo, and Query builds the grid of its zoom if there is none. The
 * position and range in an Entry are a snapshot of what the grids hold, so a removal finds the
 * right bucket by the old values even after the marker has moved.
 */
#include "platform/ui/map_view_marker_index.hpp"

#include <algorithm>
#include <cmath>

namespace rorizar {

namespace {

// Past this many queued changes, rebuilding the one level drawn next is cheaper than moving
// every change through every built level.
constexpr std::size_t kRebuildAfter = 2048;

bool Shown(const MarkerZoomRange& range, int zoom) {
  return range.Contains(zoom);
}

}  // namespace

// The row goes in the high 32 bits and the column in the low ones. Clamping puts a position on the
// far edge into the last cell: at level 2, mx 0.6 and my 1.0 give column 2 and row 4, clamped to
// 3. Query composes the same key by hand, so the two must change together.
std::uint64_t MarkerIndex::CellKey(double mx, double my, int level) {
  const double n = std::ldexp(1.0, level);
  const auto last = static_cast<std::int64_t>(n) - 1;
  const auto cx = std::clamp(static_cast<std::int64_t>(std::floor(mx * n)), std::int64_t{0}, last);
  const auto cy = std::clamp(static_cast<std::int64_t>(std::floor(my * n)), std::int64_t{0}, last);
  return (static_cast<std::uint64_t>(cy) << 32) | static_cast<std::uint64_t>(cx);
}

void MarkerIndex::Snapshot(Entry& e) {
  const GeoPosition p = e.marker->positionDouble();
  // A fresh entry holds NaN here, which is unequal to everything, so its first snapshot always
  // projects.
  if (p.latitude != e.projected.latitude || p.longitude != e.projected.longitude) {
    const TileCoordinates t = e.marker->TileAt(0);
    // Longitudes outside -180 … 180 land on the world's copy that is drawn.
    e.mx = t.x - std::floor(t.x);
    e.my = std::clamp(t.y, 0.0, 1.0);
    e.projected = p;
  }
  e.range = e.marker->zoomRange();
}

std::uint32_t MarkerIndex::Insert(MapMarker& marker) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
    entries_[slot] = Entry{};
  } else {
    slot = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  entries_[slot].marker = &marker;
  ++live_;
  Changed(slot);
  return slot;
}

void MarkerIndex::Changed(std::uint32_t slot) {
  Entry& e = entries_[slot];
  // Sync reads the marker's state when it runs, so one queue place covers many changes. A slot
  // queued twice would also reach the free list twice, and two markers would then share it.
  if (e.pending) return;
  e.pending = true;
  pending_.push_back(slot);
}

void MarkerIndex::Erase(std::uint32_t slot) {
  Entry& e = entries_[slot];
  // From here on the index no longer follows the pointer, so the marker may be destroyed before
  // the next Sync.
  e.marker = nullptr;
  --live_;
  // The slot is reused only once the grids have let go of it, in the next Sync.
  Changed(slot);
}

// Slot numbers handed out earlier mean nothing after this.
void MarkerIndex::Clear() {
  entries_.clear();
  free_.clear();
  pending_.clear();
  for (auto& grid : grids_) grid.reset();
  live_ = 0;
}

int MarkerIndex::BuiltLevels() const {
  return static_cast<int>(
      std::count_if(grids_.begin(), grids_.end(), [](const auto& g) { return g != nullptr; }));
}

void MarkerIndex::AddTo(Cells& cells, int zoom, std::uint32_t slot, const Entry& e) {
  if (!Shown(e.range, zoom)) return;
  cells[CellKey(e.mx, e.my, CellLevel(zoom))].push_back(slot);
}

void MarkerIndex::RemoveFrom(Cells& cells, int zoom, std::uint32_t slot, const Entry& e) {
  if (!Shown(e.range, zoom)) return;
  auto it = cells.find(CellKey(e.mx, e.my, CellLevel(zoom)));
  if (it == cells.end()) return;
  auto& bucket = it->second;
  auto at = std::find(bucket.begin(), bucket.end(), slot);
  if (at == bucket.end()) return;
  *at = bucket.back();
  bucket.pop_back();
  // With empty buckets gone, an empty map means that the level shows no marker, which Query uses
  // to return early.
  if (bucket.empty()) cells.erase(it);
}

void MarkerIndex::Sync() {
  if (pending_.empty()) return;
  const bool rebuild = pending_.size() > kRebuildAfter;
  if (rebuild) {
    for (auto& grid : grids_) grid.reset();
  }
  for (std::uint32_t slot : pending_) {
    Entry& e = entries_[slot];
    e.pending = false;
    // Must come before Snapshot, which overwrites the cell position and range that the removal
    // looks up. A slot not yet indexed is in no grid.
    if (!rebuild && e.indexed) {
      for (int z = 0; z < kLevels; ++z) {
        if (grids_[z]) RemoveFrom(*grids_[z], z, slot, e);
      }
    }
    if (e.marker == nullptr) {
      e = Entry{};
      free_.push_back(slot);
      continue;
    }
    Snapshot(e);
    e.indexed = true;
    if (!rebuild) {
      for (int z = 0; z < kLevels; ++z) {
        if (grids_[z]) AddTo(*grids_[z], z, slot, e);
      }
    }
  }
  pending_.clear();
}

void MarkerIndex::Build(int zoom) {
  auto cells = std::make_unique<Cells>();
  cells->reserve(live_ / 8 + 16);
  for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
    const Entry& e = entries_[slot];
    if (e.marker != nullptr && e.indexed) AddTo(*cells, zoom, slot, e);
  }
  grids_[zoom] = std::move(cells);
}

void MarkerIndex::Query(int zoom, double x0, double y0, double x1, double y1,
                        std::vector<Found>& out) {
  // The comparisons are negated so that a NaN corner is rejected too.
  if (zoom < 0 || zoom >= kLevels || !(x1 >= x0) || !(y1 >= y0)) return;
  Sync();
  if (!grids_[zoom]) Build(zoom);
  const Cells& cells = *grids_[zoom];
  if (cells.empty()) return;
  const int level = CellLevel(zoom);
  // Turns tile coordinates into cell coordinates: at zoom 10 the level is 8 and the factor 0.25,
  // so tile 9.5 lies in cell 2.
  const double toLevel = std::ldexp(1.0, level - zoom);
  const auto n = static_cast<std::int64_t>(std::ldexp(1.0, level));
  const auto cy0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(y0 * toLevel)));
  const auto cy1 =
      std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::floor(y1 * toLevel)));
  auto cx0 = static_cast<std::int64_t>(std::floor(x0 * toLevel));
  auto cx1 = static_cast<std::int64_t>(std::floor(x1 * toLevel));
  if (cx1 - cx0 >= n) {
    cx0 = 0;
    cx1 = n - 1;
  }
  const double worldTiles = std::ldexp(1.0, zoom);
  for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
    for (std::int64_t cxRaw = cx0; cxRaw <= cx1; ++cxRaw) {
      // The remainder of a negative number is negative in C++, hence the second step: with n = 4,
      // column -1 becomes 3, and the shift below is one world to the left.
      const std::int64_t cx = ((cxRaw % n) + n) % n;
      auto it = cells.find((static_cast<std::uint64_t>(cy) << 32) | static_cast<std::uint64_t>(cx));
      if (it == cells.end()) continue;
      // The copy of the world this cell was reached in: positions are shifted into it.
      const double shift = static_cast<double>((cxRaw - cx) / n) * worldTiles;
      for (std::uint32_t slot : it->second) {
        const Entry& e = entries_[slot];
        const double x = e.mx * worldTiles + shift;
        const double y = e.my * worldTiles;
        // Cells reach beyond the rectangle, so each position is tested exactly, edges included.
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) out.push_back(Found{e.marker, x, y});
      }
    }
  }
}

}  // namespace rorizar
