/*
 * Moves one marker to the platform's last location fix. Follow compares that fix with placed_ and
 * calls UpdateMarker only when the coordinates differ; both do nothing without a marker or a
 * scene.
 */
#include "platform/ui/map_view_location.hpp"

#include "platform/platform.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

namespace {

bool HasFix(const LocationFix& fix) {
  return fix.latitude != 0 || fix.longitude != 0;
}

}  // namespace

void MapLocationMarker::SetMarker(std::shared_ptr<MapMarker> marker) {
  marker_ = std::move(marker);
  // Forgets the fix shown by the previous marker, so that the same fix is applied to the new one.
  placed_ = LocationFix{};
}

void MapLocationMarker::UpdateMarker() {
  if (!marker_ || map_.view().scene() == nullptr) return;
  const LocationFix fix = map_.platform().location.LastFix();
  placed_ = fix;
  if (!HasFix(fix)) {
    marker_->SetEnabled(false);
    return;
  }
  marker_->SetPosition(double{fix.longitude}, double{fix.latitude});
  marker_->SetEnabled(true);
}

void MapLocationMarker::Follow() {
  if (!marker_ || map_.view().scene() == nullptr) return;
  const LocationFix fix = map_.platform().location.LastFix();
  if (fix.latitude != placed_.latitude || fix.longitude != placed_.longitude) UpdateMarker();
}

}  // namespace rorizar
