#include "platform/desktop/system_wall_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace rorizar {
namespace {

// Sets TZ for one test and puts the previous zone back, so other tests keep the machine's zone.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(SystemWallClock, OffsetOfTheZoneAtTheGivenInstant) {
  SystemWallClock clock;
  {
    ZoneScope zone("UTC0");
    EXPECT_EQ(clock.UtcOffsetSeconds(1600000000), 0);
  }
  {
    ZoneScope zone("MSK-3");
    EXPECT_EQ(clock.UtcOffsetSeconds(0), 3 * 3600);
    EXPECT_EQ(clock.UtcOffsetSeconds(1600000000), 3 * 3600);
  }
  {
    // A zone with daylight saving: winter and summer instants differ by an hour.
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(clock.UtcOffsetSeconds(1579000000), -5 * 3600);  // January 2020
    EXPECT_EQ(clock.UtcOffsetSeconds(1594000000), -4 * 3600);  // July 2020
  }
}

TEST(SystemWallClock, NowIsTheSystemTime) {
  SystemWallClock clock;
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::int64_t now = clock.NowUnixMillis();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace rorizar
