/*
 * Runs portable_float and the standard charconv functions side by side on the same input and
 * compares text, values, error codes and end positions. Input is a list of hand-picked edges plus
 * random numbers from fixed seeds, so a failure comes back on the next run. Building it needs a
 * standard library that has the floating-point forms. The last test instead calls FloatToChars and
 * FloatFromChars, the names the program uses.
 */
#include "platform/float_chars.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace rorizar {
namespace {

// What the standard library writes is the reference: the stand-in used where it has no
// floating-point forms must write the same text and read the same values.
template <class F, class... Rest>
void ExpectSameText(F value, Rest... rest) {
  char expected[128];
  char actual[128];
  // The extra arguments choose the overload: none for the shortest text that reads back the same,
  // a format, or a format with a precision.
  const auto e = std::to_chars(expected, expected + sizeof expected, value, rest...);
  const auto a = portable_float::to_chars(actual, actual + sizeof actual, value, rest...);
  ASSERT_EQ(e.ec, std::errc());
  ASSERT_EQ(a.ec, std::errc());
  // to_chars writes no terminator, so the text ends at the returned pointer.
  EXPECT_EQ(std::string(expected, e.ptr), std::string(actual, a.ptr))
      << "value " << static_cast<double>(value) << " with " << sizeof...(rest) << " options";
}

template <class F>
void ExpectEveryFormAlike(F value) {
  ExpectSameText(value);
  ExpectSameText(value, std::chars_format::scientific);
  // Scientific counts the digits after the point and general counts all significant digits, so 8
  // in the first and 9 in the second both give nine digits, enough to restore a float. 17 does the
  // same for a double.
  for (int precision : {0, 1, 6, 8, 9, 17}) {
    ExpectSameText(value, std::chars_format::scientific, precision);
    ExpectSameText(value, std::chars_format::general, precision);
  }
}

// Many values sit where the plain form changes notation, since it takes the shorter text and
// prefers fixed on a tie: 100000 becomes 1e+05, 123456 stays as it is, 0.001 ties with 1e-03 and
// stays fixed, and 0.0001 becomes 1e-04.
const std::vector<double> kEdgeValues = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.1,
    2.5,
    100000.0,
    1e5,
    123456.0,
    1e15,
    1e16,
    1e17,
    1e21,
    1e22,
    9.2233720368547758e18,
    0.001,
    0.0001,
    0.00001,
    1e-7,
    1.5e-7,
    55.7558,
    37.6173,
    1234.5678,
    99.99,
    1e-300,
    1e300,
    5e-324,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    123456789012345680000.0,
    0.3,
    2.675,
    66674232.0,
};

TEST(FloatChars, WritesWhatTheStandardLibraryWritesForDoubles) {
  for (double v : kEdgeValues) ExpectEveryFormAlike(v);
  std::mt19937_64 random(20270102);
  // Random bits reach the whole exponent range, which evenly spread numbers would not. Infinities
  // and NaN are skipped.
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    ExpectSameText(v);
    ExpectSameText(v, std::chars_format::scientific);
  }
  std::uniform_real_distribution<double> coordinates(-180, 180);
  for (int i = 0; i < 20000; ++i) ExpectSameText(coordinates(random));
}

TEST(FloatChars, WritesWhatTheStandardLibraryWritesForFloats) {
  for (double v : kEdgeValues) {
    // Converting a double beyond the float range is undefined, so values such as 1e300 are left
    // out. Tiny ones such as 1e-300 pass and turn into zero.
    if (std::fabs(v) <= std::numeric_limits<float>::max()) {
      ExpectEveryFormAlike(static_cast<float>(v));
    }
  }
  ExpectEveryFormAlike(7.038531e-26f);
  std::mt19937 random(20270102);
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t bits = random();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    ExpectSameText(v);
    ExpectSameText(v, std::chars_format::scientific);
    ExpectSameText(v, std::chars_format::general, 9);
  }
}

// None of the texts fits four characters: 123456.5 needs 8, 1.5e-07 needs 7 and 0.666666667 needs
// 11.
TEST(FloatChars, ATextThatDoesNotFitIsRefused) {
  char small[4];
  EXPECT_EQ(portable_float::to_chars(small, small + sizeof small, 123456.5).ec,
            std::errc::value_too_large);
  EXPECT_EQ(
      portable_float::to_chars(small, small + sizeof small, 1.5e-7, std::chars_format::scientific)
          .ec,
      std::errc::value_too_large);
  EXPECT_EQ(
      portable_float::to_chars(small, small + sizeof small, 2.0 / 3, std::chars_format::general, 9)
          .ec,
      std::errc::value_too_large);
}

template <class F>
void ExpectSameReading(const std::string& text, std::chars_format format) {
  // Both start from 42, a value no case spells, so an untouched result can be told from a written
  // one.
  F expected = 42;
  F actual = 42;
  const auto e = std::from_chars(text.data(), text.data() + text.size(), expected, format);
  const auto a = portable_float::from_chars(text.data(), text.data() + text.size(), actual, format);
  EXPECT_EQ(e.ec, a.ec) << "'" << text << "'";
  EXPECT_EQ(e.ptr - text.data(), a.ptr - text.data()) << "'" << text << "'";
  // NaN is unequal even to itself, so it is left out of the comparison.
  if (e.ec == std::errc() && !std::isnan(expected)) {
    EXPECT_EQ(expected, actual) << "'" << text << "'";
    // -0 equals 0, so only the sign bit shows a lost minus.
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << "'" << text << "'";
  }
  // A failed reading leaves the value alone.
  if (e.ec != std::errc()) {
    EXPECT_EQ(actual, F{42}) << "'" << text << "'";
  }
}

TEST(FloatChars, ReadsWhatTheStandardLibraryReads) {
  // from_chars takes neither a leading plus nor a space, and a partial match such as 12abc stops
  // after the digits. 3.4028236e38 and 1.4e-46 are out of range for a float but ordinary for a
  // double, which is why each case is read as both.
  const char* const cases[] = {
      "0",         "-0",           "1.5",     "-2.25e3",     "1e400",
      "-1e400",    "1e-400",       "0e-400",  "0.000e999",   "inf",
      "-infinity", "nan",          "+1",      " 1",          "",
      ".",         "1.",           ".5",      "1e",          "1e+",
      "12abc",     "3.4028236e38", "1.4e-46", "55.75582600", "123456789012345678901234567890",
      "0x1p3",     "1E5",
  };
  for (const char* c : cases) {
    for (auto format :
         {std::chars_format::general, std::chars_format::scientific, std::chars_format::fixed}) {
      ExpectSameReading<double>(c, format);
      ExpectSameReading<float>(c, format);
    }
  }
}

TEST(FloatChars, TheFormsInUseAgreeWithTheStandardLibraryHere) {
  char buffer[64];
  const auto written = FloatToChars(buffer, buffer + sizeof buffer, 2.5f);
  EXPECT_EQ(std::string(buffer, written.ptr), "2.5");
  double back = 0;
  const std::string text = "100000";
  const auto read = FloatFromChars(text.data(), text.data() + text.size(), back);
  EXPECT_EQ(read.ec, std::errc());
  EXPECT_EQ(back, 100000.0);
}

}  // namespace
}  // namespace rorizar
