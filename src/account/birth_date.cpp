/*
 * Parses a birth date, moves one part of it and holds the result between 1 January 1900 and
 * yesterday. Nothing here reads a clock or keeps state, so the caller passes in today. A step
 * clamps before and after its move, because changing one part can leave the others out of range.
 */
#include "account/birth_date.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace rorizar {
namespace {

bool LeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<int> Digits(std::string_view text) {
  int value = 0;
  // std::from_chars would accept a leading minus, so signs are refused here first.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `value` moved by `delta` inside 1..count, going round at either end.
int Wrap(int value, int delta, int count) {
  // The second remainder brings a negative first one into range: 1 moved by -1 in 31 gives -1,
  // then 30, and 31 is returned.
  const int zeroBased = ((value - 1 + delta) % count + count) % count;
  return zeroBased + 1;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<CalendarDay> ParseBirthday(std::string_view text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  const auto day = Digits(text.substr(0, 2));
  const auto month = Digits(text.substr(3, 2));
  const auto year = Digits(text.substr(6, 4));
  if (!day || !month || !year) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  return CalendarDay{*year, *month, *day};
}

std::string BirthdayText(const CalendarDay& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
  return text;
}

CalendarDay DayBefore(CalendarDay day) {
  if (--day.day >= 1) return day;
  if (--day.month < 1) {
    day.month = 12;
    --day.year;
  }
  // Set last, as it needs the final month and year: 1 March 2024 becomes 29 February.
  day.day = DaysInMonth(day.year, day.month);
  return day;
}

CalendarDay ClampBirthday(CalendarDay date, const CalendarDay& today) {
  // Nobody signs up on the day they are born: the latest birth date is yesterday.
  const CalendarDay latest = DayBefore(today);
  // The day comes last because its limit depends on year and month. std::max keeps std::clamp's
  // bounds in order when yesterday falls before 1900.
  date.year = std::clamp(date.year, kFirstBirthYear, std::max(latest.year, kFirstBirthYear));
  date.month = std::clamp(date.month, 1, 12);
  date.day = std::clamp(date.day, 1, DaysInMonth(date.year, date.month));
  const auto key = [](const CalendarDay& d) { return (d.year * 100 + d.month) * 100 + d.day; };
  if (key(date) > key(latest) && latest.year >= kFirstBirthYear) date = latest;
  return date;
}

CalendarDay StepBirthday(CalendarDay date, DatePart part, int delta, const CalendarDay& today) {
  date = ClampBirthday(date, today);
  switch (part) {
    case DatePart::Day:
      // If today is 10 May, 1 May moved by -1 wraps to 31 May, and the final clamp makes it 9 May.
      date.day = Wrap(date.day, delta, DaysInMonth(date.year, date.month));
      break;
    case DatePart::Month:
      // 31 January plus one month ends on the last of February; stepping back does not restore the
      // 31.
      date.month = Wrap(date.month, delta, 12);
      break;
    case DatePart::Year:
      date.year += delta;
      break;
  }
  return ClampBirthday(date, today);
}

}  // namespace rorizar
