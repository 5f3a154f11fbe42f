#pragma once

#include "platform/wall_clock.hpp"

namespace rorizar {

// The system's clock and time zone (the TZ variable or the system's zone file).
class SystemWallClock final : public WallClock {
 public:
  std::int64_t NowUnixMillis() const override;
  std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const override;
};

}  // namespace rorizar
