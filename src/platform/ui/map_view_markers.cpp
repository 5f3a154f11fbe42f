/*
 * Holds a map's markers in the order they were added and mirrors them into the index. Attach gives
 * a marker its map link, draw order and index slot, and Detach gives the slot back and clears the
 * link. Markers are shared and may outlive the manager, so every way out of the list also clears
 * that link.
 */
#include "platform/ui/map_view_markers.hpp"

#include <algorithm>

#include "platform/ui/map_view.hpp"

namespace rorizar {

MarkerManager::~MarkerManager() {
  for (const auto& m : items_) m->map_.Reset();
}

std::shared_ptr<MapMarker> MarkerManager::Create(double longitude, double latitude,
                                                 std::shared_ptr<Texture> texture,
                                                 std::string label) {
  auto marker =
      std::make_shared<MapMarker>(longitude, latitude, std::move(texture), std::move(label));
  Add(marker);
  return marker;
}

void MarkerManager::Add(std::shared_ptr<MapMarker> marker) {
  if (!marker) return;
  // A marker has room for one map link and one slot, so it leaves its old map first. On this same
  // map that means a new place at the end and a new draw order.
  if (MapView* other = marker->map()) other->markers().Remove(*marker);
  // Taken before the move, which leaves `marker` null.
  MapMarker& m = *marker;
  items_.push_back(std::move(marker));
  Attach(m);
}

void MarkerManager::Attach(MapMarker& m) {
  m.map_ = map_.WeakAs(&map_);
  m.drawOrder_ = nextOrder_++;
  m.slot_ = index_.Insert(m);
  const Vec2 size = m.ImageSize();
  // An upper bound that only grows: a 40 × 60 image raises 50 to 60, and removing that marker
  // leaves 60.
  maxExtent_ = std::max({maxExtent_, size.x, size.y});
}

void MarkerManager::Detach(MapMarker& m) {
  index_.Erase(m.slot_);
  m.map_.Reset();
}

void MarkerManager::Changed(MapMarker& m) {
  index_.Changed(m.slot_);
  const Vec2 size = m.ImageSize();
  maxExtent_ = std::max({maxExtent_, size.x, size.y});
}

bool MarkerManager::Remove(MapMarker& marker) {
  auto it =
      std::find_if(items_.begin(), items_.end(), [&](const auto& m) { return m.get() == &marker; });
  if (it == items_.end()) return false;
  // Kept alive until detached: the caller may hold the last other reference in a handler.
  std::shared_ptr<MapMarker> keep = *it;
  items_.erase(it);
  Detach(*keep);
  return true;
}

void MarkerManager::RemoveAll() {
  std::vector<std::shared_ptr<MapMarker>> gone;
  gone.swap(items_);
  for (const auto& m : gone) m->map_.Reset();
  index_.Clear();
  maxExtent_ = 0;
}

void MarkerManager::RemoveAllWithTags(const std::vector<std::string>& tags) {
  if (tags.empty()) return;
  std::vector<std::shared_ptr<MapMarker>> kept;
  std::vector<std::shared_ptr<MapMarker>> gone;
  for (auto& m : items_) {
    const bool tagged = std::any_of(m->tags.begin(), m->tags.end(), [&](const std::string& t) {
      return std::find(tags.begin(), tags.end(), t) != tags.end();
    });
    (tagged ? gone : kept).push_back(std::move(m));
  }
  // Moving the pointers out left nulls in items_, so it is replaced before Detach runs.
  items_ = std::move(kept);
  for (const auto& m : gone) Detach(*m);
}

}  // namespace rorizar
