/*
 * Turns float and double values into text and back, choosing at compile time between the standard
 * library's functions and a portable set built on fmt and fast_float. For text without a
 * precision, the portable path takes fmt's shortest output apart into sign, digits and decimal
 * exponent, then lays these out again in the form the standard asks for. Text with a precision
 * comes straight from fmt. Parsing lets fast_float read the number, then checks for overflow and
 * underflow before the caller's value is touched. The functions share no state, and results travel
 * in the standard result structs.
 */
#include "platform/float_chars.hpp"

#define FMT_HEADER_ONLY
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace rorizar {

namespace portable_float {

namespace {

// A failed write returns `last` as its end pointer, as std::to_chars does, so the pointer must not
// be taken as the end of usable text.
std::to_chars_result TooLarge(char* last) {
  return {last, std::errc::value_too_large};
}

// The text fmt writes, if it fits.
template <class... Args>
std::to_chars_result Write(char* first, char* last, fmt::format_string<Args...> pattern,
                           Args&&... args) {
  const auto room = static_cast<std::size_t>(last - first);
  const auto result = fmt::format_to_n(first, room, pattern, std::forward<Args>(args)...);
  // fmt reports the full length the text needed even when it was cut off at `room`, so this
  // comparison detects truncation. The buffer may then already hold the first part of the text.
  if (result.size > room) return TooLarge(last);
  return {result.out, std::errc()};
}

// The shortest round-trip digits of a finite value, read off fmt's shortest text (fixed as "123.5"
// or "0.0001", or with an exponent as "1e+16"): the sign, the significant digits, and the decimal
// exponent of the first of them.
struct Shortest {
  bool negative = false;
  // Not null-terminated: `count` says how many characters are valid. Zeros at either end are
  // stripped, except that zero itself is the single digit '0'.
  char digits[32] = {};
  std::size_t count = 0;
  int exponent = 0;
};

// The value must be finite, because the letters of "inf" or "nan" would be collected as digits.
// The digits are gathered without the point, while `beforePoint` remembers where it stood.
template <class F>
Shortest ShortestOf(F value) {
  char text[64];
  const char* const end = fmt::format_to_n(text, sizeof text, "{}", value).out;
  Shortest s;
  const char* p = text;
  if (p < end && *p == '-') {
    s.negative = true;
    ++p;
  }
  char all[40];
  std::size_t allCount = 0;
  std::size_t beforePoint = 0;
  bool point = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') {
      point = true;
    } else if (allCount < sizeof all) {
      all[allCount++] = *p;
      if (!point) ++beforePoint;
    }
  }
  int e = 0;
  if (p < end) {
    ++p;
    const bool negativeExponent = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end; ++p) e = e * 10 + (*p - '0');
    if (negativeExponent) e = -e;
  }
  std::size_t first = 0;
  while (first < allCount && all[first] == '0') ++first;
  // Zero has no significant digit, so it gets one '0' and exponent 0. The sign is already set, so
  // negative zero is still written as "-0".
  if (first == allCount) {
    s.digits[0] = '0';
    s.count = 1;
    return s;
  }
  // Trailing zeros only hold places, and the exponent already accounts for them: "100" becomes
  // digit 1 with exponent 2. The length comparisons rely on `count` excluding them.
  std::size_t last = allCount;
  while (last > first + 1 && all[last - 1] == '0') --last;
  s.count = last - first;
  std::memcpy(s.digits, all + first, s.count);
  // "123.5" has 3 digits before the point and no leading zeros, giving 3 + 0 - 0 - 1 = 2. "0.0001"
  // has 1 before the point and 4 leading zeros, giving 1 + 0 - 4 - 1 = -4. "1e+16" gives 1 + 16 -
  // 0 - 1 = 16.
  s.exponent = static_cast<int>(beforePoint) + e - static_cast<int>(first) - 1;
  return s;
}

// Must match what WriteFixed produces, since that function checks the room once with this length
// and then writes unchecked. The cases are a whole number, a point among the digits (123.5: 4 + 1
// = 5) and a leading "0." with zeros (0.0001: 2 + 3 + 1 = 6).
std::size_t FixedLength(const Shortest& s) {
  const auto n = static_cast<int>(s.count);
  std::size_t length = s.negative ? 1 : 0;
  if (s.exponent >= n - 1) return length + static_cast<std::size_t>(s.exponent + 1);
  if (s.exponent >= 0) return length + s.count + 1;
  return length + 2 + static_cast<std::size_t>(-s.exponent - 1) + s.count;
}

// The same contract with WriteScientific. The constant 2 covers 'e' and the exponent's sign, which
// is written even when positive; the exponent has at least two digits, so "1e+16" counts 1 + 2 + 2
// = 5.
std::size_t ScientificLength(const Shortest& s) {
  const int e = s.exponent < 0 ? -s.exponent : s.exponent;
  const std::size_t exponentDigits = e >= 100 ? 3 : 2;
  return (s.negative ? 1 : 0) + s.count + (s.count > 1 ? 1 : 0) + 2 + exponentDigits;
}

std::to_chars_result WriteFixed(char* first, char* last, const Shortest& s) {
  if (static_cast<std::size_t>(last - first) < FixedLength(s)) return TooLarge(last);
  char* p = first;
  if (s.negative) *p++ = '-';
  const auto n = static_cast<int>(s.count);
  if (s.exponent >= n - 1) {
    std::memcpy(p, s.digits, s.count);
    p += s.count;
    for (int zeros = s.exponent - (n - 1); zeros > 0; --zeros) *p++ = '0';
  } else if (s.exponent >= 0) {
    // The exponent is the place of the first digit, so exponent + 1 digits stand before the point:
    // 3 of "1235" for 123.5.
    const auto whole = static_cast<std::size_t>(s.exponent + 1);
    std::memcpy(p, s.digits, whole);
    p += whole;
    *p++ = '.';
    std::memcpy(p, s.digits + whole, s.count - whole);
    p += s.count - whole;
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int zeros = -s.exponent - 1; zeros > 0; --zeros) *p++ = '0';
    std::memcpy(p, s.digits, s.count);
    p += s.count;
  }
  return {p, std::errc()};
}

std::to_chars_result WriteScientific(char* first, char* last, const Shortest& s) {
  if (static_cast<std::size_t>(last - first) < ScientificLength(s)) return TooLarge(last);
  char* p = first;
  if (s.negative) *p++ = '-';
  *p++ = s.digits[0];
  // A single digit is written without a point: "1e+16", not "1.e+16".
  if (s.count > 1) {
    *p++ = '.';
    std::memcpy(p, s.digits + 1, s.count - 1);
    p += s.count - 1;
  }
  *p++ = 'e';
  *p++ = s.exponent < 0 ? '-' : '+';
  const int e = s.exponent < 0 ? -s.exponent : s.exponent;
  // The hundreds digit appears only when needed, while the tens digit is written even as 0: 5
  // gives "05" and 308 gives "308".
  if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
  *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  return {p, std::errc()};
}

template <class F>
std::to_chars_result NonFinite(char* first, char* last, F value) {
  return Write(first, last, "{}", value);
}

// Length decides the form: 100000 takes 6 characters fixed and 5 as "1e+05", so it goes
// scientific. 10000 ties at 5 and stays fixed.
template <class F>
std::to_chars_result Plain(char* first, char* last, F value) {
  if (!std::isfinite(value)) return NonFinite(first, last, value);
  const Shortest s = ShortestOf(value);
  // The shorter of the two forms; the fixed one when they are as long.
  if (FixedLength(s) > ScientificLength(s)) return WriteScientific(first, last, s);
  // A whole number with more digits than its shortest form is written with its exact digits
  // ("9223372036854775808"), not the shortest ones padded with zeros.
  if (s.exponent >= static_cast<int>(s.count)) return Write(first, last, "{:.0f}", value);
  return WriteFixed(first, last, s);
}

// The shortest text in one style: only the scientific style is needed, and the others' rules for
// the shortest form differ between standard libraries' corner cases, so they are refused.
template <class F>
std::to_chars_result WithFormat(char* first, char* last, F value, std::chars_format format) {
  if (format != std::chars_format::scientific) return {first, std::errc::invalid_argument};
  if (!std::isfinite(value)) return NonFinite(first, last, value);
  return WriteScientific(first, last, ShortestOf(value));
}

// `precision` is passed to fmt as the argument for the nested braces, so 1.5 in the fixed style
// with precision 2 gives "1.50".
template <class F>
std::to_chars_result WithPrecision(char* first, char* last, F value, std::chars_format format,
                                   int precision) {
  if (!std::isfinite(value)) return NonFinite(first, last, value);
  // A negative precision counts as not given and takes printf's default of 6.
  if (precision < 0) precision = 6;
  switch (format) {
    case std::chars_format::scientific:
      return Write(first, last, "{:.{}e}", value, precision);
    case std::chars_format::fixed:
      return Write(first, last, "{:.{}f}", value, precision);
    case std::chars_format::hex:
      return Write(first, last, "{:.{}a}", value, precision);
    case std::chars_format::general:
      break;
  }
  return Write(first, last, "{:.{}g}", value, precision);
}

// The style limits what is accepted: scientific requires an exponent, fixed leaves one unread, and
// general takes a number with or without it.
fast_float::chars_format ParseFormat(std::chars_format format) {
  switch (format) {
    case std::chars_format::scientific:
      return fast_float::chars_format::scientific;
    case std::chars_format::fixed:
      return fast_float::chars_format::fixed;
    default:
      return fast_float::chars_format::general;
  }
}

// fast_float gives infinity for a text too large for the type and zero for one too small; the
// standard calls both out of range and leaves the value as it was.
bool NamesNonFinite(const char* first, const char* last) {
  if (first < last && *first == '-') ++first;
  // One letter is enough because the range was already accepted by the parser, so it starts with a
  // digit, a point or the name of a non-finite value.
  return first < last && (*first == 'i' || *first == 'I' || *first == 'n' || *first == 'N');
}

// Tells a written zero from a number that shrank to zero. It stops at the exponent, whose digits
// say nothing about this: "0e5" is a true zero, while "1e-400" has a nonzero digit.
bool HasNonZeroDigit(const char* first, const char* last) {
  for (; first < last && *first != 'e' && *first != 'E'; ++first) {
    if (*first >= '1' && *first <= '9') return true;
  }
  return false;
}

template <class F>
std::from_chars_result Parse(const char* first, const char* last, F& value,
                             std::chars_format format) {
  // Parsing into a local keeps `value` unchanged on each failing return.
  F parsed{};
  const auto result = fast_float::from_chars(first, last, parsed, ParseFormat(format));
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  // "1e400" read as a double becomes infinity without naming it, so it is an overflow; "inf" is a
  // valid infinity.
  const bool overflow = std::isinf(parsed) && !NamesNonFinite(first, result.ptr);
  const bool underflow = parsed == 0 && HasNonZeroDigit(first, result.ptr);
  if (overflow || underflow) return {result.ptr, std::errc::result_out_of_range};
  value = parsed;
  return {result.ptr, std::errc()};
}

}  // namespace

std::to_chars_result to_chars(char* first, char* last, double value) {
  return Plain(first, last, value);
}
std::to_chars_result to_chars(char* first, char* last, float value) {
  return Plain(first, last, value);
}
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format) {
  return WithFormat(first, last, value, format);
}
std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format format) {
  return WithFormat(first, last, value, format);
}
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision) {
  return WithPrecision(first, last, value, format, precision);
}
std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format format,
                              int precision) {
  return WithPrecision(first, last, value, format, precision);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                  std::chars_format format) {
  return Parse(first, last, value, format);
}
// Reads directly into a float; going through double would round twice and could land on a
// neighbouring value.
std::from_chars_result from_chars(const char* first, const char* last, float& value,
                                  std::chars_format format) {
  return Parse(first, last, value, format);
}

}  // namespace portable_float

// libstdc++ has every floating-point form since g++ 11; libc++ (the browser build's) has none yet.
#if defined(__GLIBCXX__)
namespace chars = std;
#else
namespace chars = portable_float;
#endif

// The `chars` alias decides where this call goes. It compiles either way because portable_float
// uses the same names and signatures as std.
std::to_chars_result FloatToChars(char* first, char* last, double value) {
  return chars::to_chars(first, last, value);
}
std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return chars::to_chars(first, last, value);
}
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format) {
  return chars::to_chars(first, last, value, format);
}
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format) {
  return chars::to_chars(first, last, value, format);
}
std::to_chars_result FloatToChars(char* first, char* last, double value, std::chars_format format,
                                  int precision) {
  return chars::to_chars(first, last, value, format, precision);
}
std::to_chars_result FloatToChars(char* first, char* last, float value, std::chars_format format,
                                  int precision) {
  return chars::to_chars(first, last, value, format, precision);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value,
                                      std::chars_format format) {
  return chars::from_chars(first, last, value, format);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value,
                                      std::chars_format format) {
  return chars::from_chars(first, last, value, format);
}

}  // namespace rorizar
