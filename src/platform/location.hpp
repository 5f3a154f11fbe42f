#pragma once

#include <optional>

namespace rorizar {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

struct LocationFix {
  float latitude = 0;
  float longitude = 0;
};

class Location {
 public:
  virtual ~Location() = default;
  virtual void Start(float desiredAccuracyMetres = 10, float updateDistanceMetres = 10) = 0;
  virtual LocationStatus Status() const = 0;
  // The last fix; latitude 0, longitude 0 when there has never been one.
  virtual LocationFix LastFix() const = 0;
  // Location readings arrive in the completions step.
  virtual void DeliverCompletions() {}
};

class Permissions {
 public:
  virtual ~Permissions() = default;
  static constexpr const char* kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
  virtual bool HasPermission(const char* permission) const = 0;
  // Returns at once; the answer, if any, is seen by a later HasPermission.
  virtual void RequestPermission(const char* permission) = 0;
};

}  // namespace rorizar
