#pragma once

#include <cstdint>

#include "platform/wall_clock.hpp"

namespace rorizar::fakes {

// A wall clock pinned to one instant and one UTC offset (0 unless set); tests move it by hand.
class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(std::int64_t unixMillis = 0, std::int32_t utcOffsetSeconds = 0)
      : now_(unixMillis), offset_(utcOffsetSeconds) {}

  std::int64_t NowUnixMillis() const override { return now_; }
  std::int32_t UtcOffsetSeconds(std::int64_t /*unixSeconds*/) const override { return offset_; }

  void SetNowUnixMillis(std::int64_t unixMillis) { now_ = unixMillis; }
  void SetNowUnixSeconds(std::int64_t unixSeconds) { now_ = unixSeconds * 1000; }
  void AdvanceMillis(std::int64_t millis) { now_ += millis; }
  void AdvanceSeconds(double seconds) { now_ += static_cast<std::int64_t>(seconds * 1000.0); }
  void SetUtcOffsetSeconds(std::int32_t seconds) { offset_ = seconds; }

 private:
  std::int64_t now_;
  std::int32_t offset_;
};

}  // namespace rorizar::fakes
