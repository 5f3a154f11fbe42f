#pragma once

#include <cstdint>

namespace rorizar {

// Calendar time and the device's time zone. Tests pin both.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t NowUnixMillis() const = 0;
  // Offset of local time from UTC at the given instant, in seconds (daylight saving included).
  virtual std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const = 0;
};

}  // namespace rorizar
