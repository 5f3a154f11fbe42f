#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wall_clock.hpp"

namespace rorizar {

// A calendar date and time of day, in whatever zone the caller says (local time unless named).
struct DateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  auto operator<=>(const DateTime&) const = default;
};

// The instant `unixSeconds` after 1970-01-01 00:00:00 UTC, in the device's local time.
DateTime LocalFromUnixSeconds(double unixSeconds, const WallClock& clock);
DateTime LocalNow(const WallClock& clock);
// Seconds from 1970-01-01 00:00:00 UTC to a local date and time.
double UnixSecondsFromLocal(const DateTime& local, const WallClock& clock);

// Patterns of the customer's texts: "HH:mm", "dd/MM/yyyy", "dd.MM.yyyy HH:mm" and the like
// (yyyy, MM, dd, HH, mm, ss; every other character is copied).
std::string FormatDateTime(const DateTime& value, std::string_view pattern);
// The device's general date-and-time text, used to keep a date in the store and read it back.
std::string GeneralDateTimeText(const DateTime& value);
std::optional<DateTime> ParseGeneralDateTime(std::string_view text);

}  // namespace rorizar
