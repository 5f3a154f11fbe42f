#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/map_view_marker.hpp"

namespace rorizar {

// Finds the markers that a zoom level shows inside a rectangle of the world, without looking at
// the others: 100,000 markers on the map cost a frame only the few it draws.
//
// One grid per zoom level, built the first time that level is asked for and kept up to date
// afterwards. A grid holds only the markers shown at its level, bucketed by cells of 4 × 4 tiles
// of that level (some 1.3 views across): a view touches at most a few cells, and a level holds
// few enough cells to be built in a few milliseconds. Changes are queued and applied
// at the next query; a burst of changes (placing and grouping every marker) drops the grids
// instead, and each is rebuilt once when its level is next drawn.
class MarkerIndex {
 public:
  static constexpr int kLevels = 21;  // zoom 0 … 20
  // Cells are tiles of the zoom level this much coarser.
  static constexpr int kCellCoarser = 2;

  // Slots are stable while a marker is indexed; the marker keeps its own.
  std::uint32_t Insert(MapMarker& marker);
  void Changed(std::uint32_t slot);
  void Erase(std::uint32_t slot);
  void Clear();

  // A marker found, with its position in tile coordinates at the zoom asked for, on the copy of
  // the world that the rectangle reached it in.
  struct Found {
    MapMarker* marker;
    double x;
    double y;
  };
  // Every marker shown at `zoom` whose position lies in the rectangle of tile coordinates at that
  // zoom [x0, x1] × [y0, y1] (x may run past either edge of the world: it wraps), in no
  // particular order. Appends to `out`.
  void Query(int zoom, double x0, double y0, double x1, double y1, std::vector<Found>& out);

  std::size_t Size() const { return live_; }
  // How many grid levels are built now (for tests of the rebuild rule).
  int BuiltLevels() const;

 private:
  struct Entry {
    MapMarker* marker = nullptr;
    // What the grids hold for this marker: its position in world units (0 … 1) and its range.
    double mx = 0;
    double my = 0;
    // The position the world units were computed from: a change of range or scale alone does not
    // project again.
    GeoPosition projected{std::nan(""), std::nan("")};
    MarkerZoomRange range;
    bool indexed = false;  // the grids (those built) hold it
    bool pending = false;
  };
  using Cells = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;

  static int CellLevel(int zoom) { return zoom > kCellCoarser ? zoom - kCellCoarser : 0; }
  static std::uint64_t CellKey(double mx, double my, int level);
  void Sync();
  void Build(int zoom);
  void AddTo(Cells& cells, int zoom, std::uint32_t slot, const Entry& e);
  void RemoveFrom(Cells& cells, int zoom, std::uint32_t slot, const Entry& e);
  void Snapshot(Entry& e);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> pending_;
  std::array<std::unique_ptr<Cells>, kLevels> grids_;
  std::size_t live_ = 0;
};

}  // namespace rorizar
