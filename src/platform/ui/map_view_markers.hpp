#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/map_view_marker.hpp"
#include "platform/ui/map_view_marker_index.hpp"

namespace rorizar {

class MapView;

// The map view's marker manager: the markers it shows, in the order they were added (which is
// also the order they are drawn in, later ones above), and the index that finds them.
class MarkerManager {
 public:
  explicit MarkerManager(MapView& map) : map_(map) {}
  ~MarkerManager();
  MarkerManager(const MarkerManager&) = delete;
  MarkerManager& operator=(const MarkerManager&) = delete;

  // A new marker at a longitude and latitude; no texture means the default marker image.
  std::shared_ptr<MapMarker> Create(double longitude, double latitude,
                                    std::shared_ptr<Texture> texture = {}, std::string label = {});
  // A marker made by the caller. One already on a map (this one included) moves to the top.
  void Add(std::shared_ptr<MapMarker> marker);
  // False when the marker is not on this map.
  bool Remove(MapMarker& marker);
  void RemoveAll();
  // Removes every marker whose tag list holds one of `tags`.
  void RemoveAllWithTags(const std::vector<std::string>& tags);

  const std::vector<std::shared_ptr<MapMarker>>& items() const { return items_; }
  std::size_t Count() const { return items_.size(); }

  MarkerIndex& index() { return index_; }
  // The largest image side of any marker added since the last RemoveAll, in layout units: how
  // far beyond the view a position may lie and still have part of its image inside.
  float MaxImageExtent() const { return maxExtent_; }

 private:
  friend class MapMarker;
  void Attach(MapMarker& marker);
  void Detach(MapMarker& marker);
  void Changed(MapMarker& marker);

  MapView& map_;
  std::vector<std::shared_ptr<MapMarker>> items_;
  MarkerIndex index_;
  std::uint64_t nextOrder_ = 1;
  float maxExtent_ = 0;
};

}  // namespace rorizar
