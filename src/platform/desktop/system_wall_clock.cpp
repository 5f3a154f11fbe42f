#include "platform/desktop/system_wall_clock.hpp"

#include <chrono>
#include <ctime>
#include <limits>

namespace rorizar {

std::int64_t SystemWallClock::NowUnixMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int32_t SystemWallClock::UtcOffsetSeconds(std::int64_t unixSeconds) const {
  if (unixSeconds < std::numeric_limits<std::time_t>::min() ||
      unixSeconds > std::numeric_limits<std::time_t>::max()) {
    return 0;
  }
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // An instant the zone rules cannot place keeps UTC rather than a made-up offset.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace rorizar
