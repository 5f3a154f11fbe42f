#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rorizar {

// A day of the calendar, as the birth date picker moves through it.
struct CalendarDay {
  int year = 1900;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

enum class DatePart { Day, Month, Year };

constexpr int kFirstBirthYear = 1900;

int DaysInMonth(int year, int month);
// A date written "dd.MM.yyyy" that names a real day; nothing for any other text.
std::optional<CalendarDay> ParseBirthday(std::string_view text);
std::string BirthdayText(const CalendarDay& date);
// The day before `day`.
CalendarDay DayBefore(CalendarDay day);
// The nearest day from 1 January 1900 to the day before `today`, with the day inside its month:
// a birth date lies in the past, and today is not past yet.
CalendarDay ClampBirthday(CalendarDay date, const CalendarDay& today);
// Moves one part by `delta`: days wrap inside the month and months inside the year, years move
// on; the result is clamped as above.
CalendarDay StepBirthday(CalendarDay date, DatePart part, int delta, const CalendarDay& today);

}  // namespace rorizar
