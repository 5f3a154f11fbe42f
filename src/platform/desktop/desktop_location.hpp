#pragma once

#include <optional>

#include "platform/location.hpp"

namespace rorizar {

// A desktop has no positioning hardware: the fix comes from a setting (`--location LAT,LON`).
// Without one the service never runs, as on a phone whose location is switched off.
class DesktopLocation final : public Location {
 public:
  explicit DesktopLocation(std::optional<LocationFix> fix) : fix_(fix) {}
  void Start(float, float) override { started_ = true; }
  LocationStatus Status() const override {
    if (!started_ || !fix_) return LocationStatus::Stopped;
    return LocationStatus::Running;
  }
  LocationFix LastFix() const override { return started_ && fix_ ? *fix_ : LocationFix{}; }

 private:
  std::optional<LocationFix> fix_;
  bool started_ = false;
};

// Permissions of a desktop user: granted exactly when there is something to grant.
class DesktopPermissions final : public Permissions {
 public:
  explicit DesktopPermissions(bool locationAvailable) : location_(locationAvailable) {}
  bool HasPermission(const char*) const override { return location_; }
  void RequestPermission(const char*) override {}

 private:
  bool location_;
};

}  // namespace rorizar
