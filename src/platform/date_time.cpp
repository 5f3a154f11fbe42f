#include "platform/date_time.hpp"

#include <cmath>

namespace rorizar {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMillisPerSecond = 1000;
constexpr std::int64_t kMillisPerDay = kSecondsPerDay * kMillisPerSecond;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar. Pure arithmetic over
// 400-year eras, so neither the C library's time zone state nor its range limits are involved.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The calendar covers years 1 to 9999; instants outside it are pinned to its ends rather than
// turned into dates that no pattern can print.
constexpr std::int64_t kMinMillis = DaysFromCivil(1, 1, 1) * kMillisPerDay;
constexpr std::int64_t kMaxMillis = DaysFromCivil(10000, 1, 1) * kMillisPerDay - 1;

std::int64_t Clamp(std::int64_t millis) {
  return millis < kMinMillis ? kMinMillis : (millis > kMaxMillis ? kMaxMillis : millis);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

DateTime FromMillis(std::int64_t millis) {
  millis = Clamp(millis);
  const std::int64_t days = FloorDiv(millis, kMillisPerDay);
  std::int64_t rest = millis - days * kMillisPerDay;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

std::int64_t ToMillis(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kMillisPerDay + t.hour * 3600000LL +
         t.minute * 60000LL + t.second * 1000LL + t.millisecond;
}

// Whole milliseconds, rounded to the nearest: 1.001 s is 1000.9999999999999 ms as a double.
std::int64_t MillisFromSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double millis = std::round(seconds * 1000.0);
  // Far outside the calendar either way; the clamp pins it to an end.
  if (millis < static_cast<double>(kMinMillis)) return kMinMillis;
  if (millis > static_cast<double>(kMaxMillis)) return kMaxMillis;
  return static_cast<std::int64_t>(millis);
}

DateTime LocalFromUtcMillis(std::int64_t utcMillis, const WallClock& clock) {
  const std::int64_t offset = clock.UtcOffsetSeconds(FloorDiv(utcMillis, kMillisPerSecond));
  return FromMillis(utcMillis + offset * kMillisPerSecond);
}

void AppendPadded(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width)
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

constexpr std::string_view kGeneralPattern = "dd.MM.yyyy HH:mm:ss";

// Reads exactly `width` digits at `at`.
bool ReadDigits(std::string_view text, std::size_t at, std::size_t width, int& value) {
  if (at + width > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

DateTime LocalFromUnixSeconds(double unixSeconds, const WallClock& clock) {
  return LocalFromUtcMillis(MillisFromSeconds(unixSeconds), clock);
}

DateTime LocalNow(const WallClock& clock) {
  return LocalFromUtcMillis(clock.NowUnixMillis(), clock);
}

double UnixSecondsFromLocal(const DateTime& local, const WallClock& clock) {
  const std::int64_t localMillis = ToMillis(local);
  // The offset belongs to the UTC instant we are looking for; guess it from the local reading,
  // then correct once, which settles every time zone whose rules change by whole steps.
  const std::int64_t guess =
      localMillis -
      clock.UtcOffsetSeconds(FloorDiv(localMillis, kMillisPerSecond)) * kMillisPerSecond;
  const std::int64_t utcMillis =
      localMillis - clock.UtcOffsetSeconds(FloorDiv(guess, kMillisPerSecond)) * kMillisPerSecond;
  return static_cast<double>(utcMillis) / 1000.0;
}

std::string FormatDateTime(const DateTime& value, std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (StartsWith(pattern, i, "yyyy")) {
      AppendPadded(out, value.year, 4);
      i += 4;
    } else if (StartsWith(pattern, i, "MM")) {
      AppendPadded(out, value.month, 2);
      i += 2;
    } else if (StartsWith(pattern, i, "dd")) {
      AppendPadded(out, value.day, 2);
      i += 2;
    } else if (StartsWith(pattern, i, "HH")) {
      AppendPadded(out, value.hour, 2);
      i += 2;
    } else if (StartsWith(pattern, i, "mm")) {
      AppendPadded(out, value.minute, 2);
      i += 2;
    } else if (StartsWith(pattern, i, "ss")) {
      AppendPadded(out, value.second, 2);
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

std::string GeneralDateTimeText(const DateTime& value) {
  return FormatDateTime(value, kGeneralPattern);
}

std::optional<DateTime> ParseGeneralDateTime(std::string_view text) {
  // "dd.MM.yyyy HH:mm:ss", every character in its place: the text is our own, so anything else
  // is a damaged value and must not turn into a date that looks plausible.
  if (text.size() != kGeneralPattern.size()) return std::nullopt;
  DateTime t;
  if (!ReadDigits(text, 0, 2, t.day) || text[2] != '.' || !ReadDigits(text, 3, 2, t.month) ||
      text[5] != '.' || !ReadDigits(text, 6, 4, t.year) || text[10] != ' ' ||
      !ReadDigits(text, 11, 2, t.hour) || text[13] != ':' || !ReadDigits(text, 14, 2, t.minute) ||
      text[16] != ':' || !ReadDigits(text, 17, 2, t.second)) {
    return std::nullopt;
  }
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

}  // namespace rorizar
