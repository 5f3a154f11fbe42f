/*
 * Checks the conversion between Unix seconds and calendar fields, and the text forms made from
 * those fields. A clock object supplies the current time and the UTC offset, so no result depends
 * on the machine's own zone. Seconds pass through the offset into a DateTime, which is then
 * formatted, parsed back or turned into seconds again. The round trips compare exactly, so their
 * inputs are values that a double and the millisecond field can both hold. Impossible or badly
 * laid out texts must give no value at all.
 */
#include "platform/date_time.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "tests/fakes/fixed_wall_clock.hpp"

namespace rorizar {
namespace {

using fakes::FixedWallClock;

constexpr std::int32_t kMoscow = 3 * 3600;

TEST(LocalFromUnixSeconds, KnownInstantsAtUtcAndPlusThree) {
  struct Case {
    double seconds;
    std::int32_t offset;
    DateTime local;
  };
  // Fields run from year down to milliseconds. 1600000000 is 12:26:40 in UTC, and adding 10800
  // seconds gives 15:26:40. Instants before 1970 must round down to the earlier day: -1 is
  // 23:59:59 on 31 December 1969, which division towards zero would miss.
  const Case cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
      {0, kMoscow, {1970, 1, 1, 3, 0, 0, 0}},
      {1600000000, 0, {2020, 9, 13, 12, 26, 40, 0}},
      {1600000000, kMoscow, {2020, 9, 13, 15, 26, 40, 0}},
      {-1, 0, {1969, 12, 31, 23, 59, 59, 0}},
      {0, -5 * 3600, {1969, 12, 31, 19, 0, 0, 0}},
      {951782400, 0, {2000, 2, 29, 0, 0, 0, 0}},      // leap day of a century leap year
      {4107542399, 0, {2100, 2, 28, 23, 59, 59, 0}},  // 2100 has no 29 February
      {4107542400, 0, {2100, 3, 1, 0, 0, 0, 0}},
      {1.001, 0, {1970, 1, 1, 0, 0, 1, 1}},  // 1000.9999999 ms as a double
      {1600000000.25, 0, {2020, 9, 13, 12, 26, 40, 250}},
  };
  for (const auto& c : cases) {
    FixedWallClock clock(0, c.offset);
    EXPECT_EQ(LocalFromUnixSeconds(c.seconds, clock), c.local)
        << "seconds " << c.seconds << " offset " << c.offset << " got "
        << FormatDateTime(LocalFromUnixSeconds(c.seconds, clock), "yyyy-MM-dd HH:mm:ss");
  }
}

TEST(LocalFromUnixSeconds, AsksTheOffsetForThatInstant) {
  // A zone whose offset changed: the conversion must ask for the offset at the converted
  // instant, not at "now".
  class SteppedClock final : public WallClock {
   public:
    std::int64_t NowUnixMillis() const override { return 0; }
    std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const override {
      return unixSeconds < 1000000000 ? 4 * 3600 : 3 * 3600;
    }
  } clock;
  // The clock's "now" is 0, in the +4 period. An offset taken at "now" would turn the second
  // instant, 12:26:40 UTC, into hour 16 instead of 15.
  EXPECT_EQ(LocalFromUnixSeconds(0, clock).hour, 4);
  EXPECT_EQ(LocalFromUnixSeconds(1600000000, clock).hour, 15);
  const DateTime local{2020, 9, 13, 15, 26, 40, 0};
  // Going back, only local fields are known, so the offset has to fit the instant that comes out:
  // 15:26:40 less 3 hours, but 04:00 less 4 hours.
  EXPECT_EQ(UnixSecondsFromLocal(local, clock), 1600000000.0);
  EXPECT_EQ(UnixSecondsFromLocal(DateTime{1970, 1, 1, 4, 0, 0, 0}, clock), 0.0);
}

// Converting 1e300 or NaN to an integer is undefined in C++, so both must be caught while still
// doubles. NaN fails every ordered comparison, so range checks written as "below" or "above" would
// let it through; it yields the epoch.
TEST(LocalFromUnixSeconds, OutsideTheCalendarIsPinnedToItsEnds) {
  FixedWallClock clock;
  EXPECT_EQ(LocalFromUnixSeconds(1e300, clock), (DateTime{9999, 12, 31, 23, 59, 59, 999}));
  EXPECT_EQ(LocalFromUnixSeconds(-1e300, clock), (DateTime{1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(LocalFromUnixSeconds(std::numeric_limits<double>::quiet_NaN(), clock),
            (DateTime{1970, 1, 1, 0, 0, 0, 0}));
}

TEST(LocalNow, FollowsTheClockAndItsZone) {
  FixedWallClock clock(1600000000LL * 1000 + 999, kMoscow);
  EXPECT_EQ(LocalNow(clock), (DateTime{2020, 9, 13, 15, 26, 40, 999}));
  // One millisecond after 40.999 must carry into the seconds.
  clock.AdvanceMillis(1);
  EXPECT_EQ(LocalNow(clock), (DateTime{2020, 9, 13, 15, 26, 41, 0}));
}

TEST(UnixSecondsFromLocal, InvertsTheConversion) {
  for (std::int32_t offset : {0, kMoscow, -9 * 3600 - 1800}) {
    FixedWallClock clock(0, offset);
    // The negative value falls in 1670. The last one stays a day short of the end of year 9999, so
    // that no offset used here reaches the pinned limit, where the way back would give another
    // number.
    for (double seconds :
         {0.0, 1.5, 951782400.0, 1600000000.0, -86400.0 * 365 * 300, 253402300799.0 - 86400}) {
      EXPECT_EQ(UnixSecondsFromLocal(LocalFromUnixSeconds(seconds, clock), clock), seconds)
          << "seconds " << seconds << " offset " << offset;
    }
  }
}

TEST(FormatDateTime, Patterns) {
  const DateTime t{2020, 9, 3, 7, 5, 9, 0};
  // Two-letter groups and yyyy are replaced and other text is copied, so HHHH is read as HH twice.
  const std::map<std::string, std::string> cases = {
      {"HH:mm", "07:05"},
      {"dd/MM/yyyy", "03/09/2020"},
      {"dd.MM.yyyy HH:mm", "03.09.2020 07:05"},
      {"yyyy-MM-ddTHH:mm:ss", "2020-09-03T07:05:09"},
      {"", ""},
      {"at HH h", "at 07 h"},  // lone letters are copied
      {"yyy M d", "yyy M d"},
      {"HHHH", "0707"},
  };
  for (const auto& [pattern, text] : cases) {
    EXPECT_EQ(FormatDateTime(t, pattern), text) << "pattern \"" << pattern << "\"";
  }
  EXPECT_EQ(FormatDateTime(DateTime{5, 1, 1, 0, 0, 0, 0}, "yyyy"), "0005");
}

TEST(GeneralDateTime, RoundTripToTheSecond) {
  FixedWallClock clock(0, kMoscow);
  // The last value is 23:59:59 on 31 December 9999 in local time. 1709164799 is still 28 February
  // 2024 in UTC but already the 29th at +3.
  for (double seconds : {0.0, 704505600.0, 1600000000.0, 1709164799.0, 253402300799.0 - kMoscow}) {
    const DateTime local = LocalFromUnixSeconds(seconds, clock);
    const std::string text = GeneralDateTimeText(local);
    const std::optional<DateTime> back = ParseGeneralDateTime(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, local) << text;
    EXPECT_EQ(UnixSecondsFromLocal(*back, clock), seconds) << text;
  }
  EXPECT_EQ(GeneralDateTimeText(DateTime{1992, 4, 29, 0, 0, 0, 0}), "29.04.1992 00:00:00");
}

TEST(GeneralDateTime, MillisecondsAreNotKept) {
  const DateTime t{2024, 2, 29, 23, 59, 58, 750};
  // The 750 ms are cut off, not rounded up to second 59.
  EXPECT_EQ(ParseGeneralDateTime(GeneralDateTimeText(t)), (DateTime{2024, 2, 29, 23, 59, 58, 0}));
}

TEST(GeneralDateTime, MalformedAndImpossibleTextsAreRefused) {
  const char* bad[] = {
      "",
      "garbage",
      "31.02.2020 10:00:00",  // no such day
      "29.02.2019 10:00:00",  // not a leap year
      "29.02.1900 10:00:00",
      "31.04.2020 10:00:00",
      "00.01.2020 10:00:00",
      "01.00.2020 10:00:00",
      "01.13.2020 10:00:00",
      "01.01.0000 10:00:00",
      "01.01.2020 24:00:00",
      "01.01.2020 10:60:00",
      "01.01.2020 10:00:60",
      "1.01.2020 10:00:00",
      "01.01.2020 10:00",
      "01.01.2020T10:00:00",
      "01/01/2020 10:00:00",
      "01.01.2020 10:00:00 ",
      " 01.01.2020 10:00:00",
      "01.01.2020 10:00:0x",
      "01.01.2020 -1:00:00",
      "2020-01-01 10:00:00",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ParseGeneralDateTime(text).has_value()) << "text \"" << text << "\"";
  }
  // Both sit just inside the limits: 2000 is a leap year because 400 divides it, unlike 1900
  // above.
  EXPECT_EQ(ParseGeneralDateTime("29.02.2000 23:59:59"), (DateTime{2000, 2, 29, 23, 59, 59, 0}));
  EXPECT_EQ(ParseGeneralDateTime("31.12.9999 23:59:59"), (DateTime{9999, 12, 31, 23, 59, 59, 0}));
}

}  // namespace
}  // namespace rorizar
