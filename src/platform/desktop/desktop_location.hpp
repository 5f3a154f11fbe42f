#pragma once

#include <optional>

#include "platform/location.hpp"

namespace rorizar {

// A desktop has no positioning hardware: the fix comes from a setting (`--location LAT,LON`).
// Without one the service never runs, as on a phone whose location is switched off; nor does it
// while the customer refuses the permission.
class DesktopLocation final : public Location {
 public:
  // Without permissions to consult, the permission counts as granted.
  explicit DesktopLocation(std::optional<LocationFix> fix) : fix_(fix) {}
  DesktopLocation(std::optional<LocationFix> fix, const Permissions& permissions)
      : fix_(fix), permissions_(&permissions) {}
  void Start(float, float) override { started_ = true; }
  LocationStatus Status() const override {
    if (!started_ || !fix_ || !Permitted()) return LocationStatus::Stopped;
    return LocationStatus::Running;
  }
  LocationFix LastFix() const override {
    return started_ && fix_ && Permitted() ? *fix_ : LocationFix{};
  }

 private:
  bool Permitted() const {
    return permissions_ == nullptr || permissions_->HasPermission(Permissions::kFineLocation);
  }
  std::optional<LocationFix> fix_;
  const Permissions* permissions_ = nullptr;
  bool started_ = false;
};

// Permissions of a desktop user: the answer the command line gives, or, without one, granted
// exactly when there is something to grant.
class DesktopPermissions final : public Permissions {
 public:
  explicit DesktopPermissions(bool granted) : location_(granted) {}
  bool HasPermission(const char*) const override { return location_; }
  void RequestPermission(const char*) override {}

 private:
  bool location_;
};

}  // namespace rorizar
