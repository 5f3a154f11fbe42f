/*
 * Table-driven checks of two directions of conversion: numbers written as text, and text read back
 * as numbers. FloatText and DoubleText must give the shortest text that still reads back to the
 * same value, while GeneralText, FixedText and RoundedText cut a value to a given precision and
 * round halves away from zero. The parsers return an optional, empty for text that is not wholly a
 * number or is too large for the type. One sweep joins both directions by sending printed floats
 * through ParseFloat again.
 */
#include "platform/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace rorizar {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

TEST(FloatText, ShortestTextThatReadsBack) {
  // The rows sit on both sides of the switch to exponent form: 0.00001 is still plain while 1.5e-6
  // becomes "1.5E-06", and 1e14 is written out while 1e15 becomes "1E+15". The largest float and
  // the smallest one above zero are covered too, and negative zero prints without its sign.
  const FloatCase cases[] = {
      {5.0f, "5"},
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {-0.1f, "-0.1"},
      {1e-5f, "0.00001"},
      {1.5e-6f, "1.5E-06"},
      {1e15f, "1E+15"},
      {1e14f, "100000000000000"},
      {16777216.0f, "16777216"},
      {123.456f, "123.456"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {3.4028235e38f, "3.4028235E+38"},
      {1e-45f, "1E-45"},
      {100.0f, "100"},
      {-1234.5f, "-1234.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatText(c.value), c.text) << "value " << c.value;
  }
}

TEST(FloatText, SpecialValues) {
  EXPECT_EQ(FloatText(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(FloatText(std::numeric_limits<float>::infinity()), "Infinity");
  EXPECT_EQ(FloatText(-std::numeric_limits<float>::infinity()), "-Infinity");
  EXPECT_EQ(DoubleText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(FloatText, EveryTextReadsBackToTheSameFloat) {
  // A sweep over magnitudes and fractions: the printed text, parsed again, must give the
  // very same bits, in plain and in exponent form.
  for (float base : {1.0f, 1.1f, 3.3333333f, 7.77e-3f, 9.999999f}) {
    // With five bases and 41 exponents this covers 205 values, from about 7.8e-23 to 1e21. That is
    // well inside the float range, so the multiplication below gives neither zero nor infinity.
    for (int e = -20; e <= 20; ++e) {
      const float value = base * std::pow(10.0f, static_cast<float>(e));
      const std::string text = FloatText(value);
      const std::optional<float> back = ParseFloat(text);
      // A text that does not parse ends the test here, because the next line dereferences the
      // optional.
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(*back, value) << text;
    }
  }
}

TEST(DoubleText, ShortestTextOfADouble) {
  struct Case {
    double value;
    const char* text;
  };
  // The sum 0.1 + 0.2 needs 17 digits to be told apart from 0.3. The last row widens a float
  // first: the double holds the float's real value, so the text shows 0.10000000149011612 where
  // FloatText would give 0.1.
  const Case cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1600000000.0, "1600000000"},
      {1e15, "1E+15"},
      {123456789012345.0, "123456789012345"},
      {-2.5e-7, "-2.5E-07"},
      {1e100, "1E+100"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleText(c.value), c.text) << "value " << c.value;
  }
}

TEST(GeneralText, AtMostTheGivenSignificantDigits) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // Plain form holds while the whole part fits the digits: 1234567 has seven and stays, 12345678
  // has eight and turns into an exponent. Rounding comes before that choice, so 9999999.5 at seven
  // digits first becomes 10000000 and then prints as "1E+07". Trailing zeros are dropped, as in
  // "0.3" for 0.1 + 0.2.
  const Case cases[] = {
      {123456789.0, 7, "1.234568E+08"},
      {1234567.0, 7, "1234567"},
      {12345678.0, 7, "1.234568E+07"},
      {0.1 + 0.2, 7, "0.3"},
      {2.5, 7, "2.5"},
      {9999999.5, 7, "1E+07"},
      {0.00001234, 7, "0.00001234"},
      {0.000001234, 7, "1.234E-06"},
      {static_cast<double>(0.1f), 7, "0.1"},
      {2.5, 1, "3"},  // half away from zero, not to even
      {-2.5, 1, "-3"},
      {0.0, 7, "0"},
      {1.0 / 3.0, 15, "0.333333333333333"},
      {66674232.0, 9, "66674232"},  // a float whose float text drops a digit
      {static_cast<double>(2.675f), 3, "2.68"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GeneralText(c.value, c.digits), c.text)
        << "value " << c.value << " digits " << c.digits;
  }
}

TEST(FixedText, PatternWithTwoDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Rounding follows the written decimal, not the binary value: 1.005 is stored slightly below
  // itself, yet -1.005 must give "-1.01". A carry may lengthen the whole part, as when 99.995
  // becomes "100.00". There is no exponent form here, so 1e20 is written out in full.
  const Case cases[] = {
      {0.0, 2, "0.00"},
      {5.0, 2, "5.00"},
      {2.5, 2, "2.50"},
      {0.005, 2, "0.01"},
      {0.004999, 2, "0.00"},
      {1234.5678, 2, "1234.57"},
      {99.995, 2, "100.00"},
      {-1.005, 2, "-1.01"},
      {-0.001, 2, "0.00"},                       // rounds to zero: no minus sign
      {2.675, 2, "2.68"},                        // by the decimal the figure was written as
      {static_cast<double>(2.675f), 2, "2.68"},  // a float widened on the way keeps its figure
      {static_cast<double>(3.35f) * 3, 2, "10.05"},
      // Exactly floats, but their float texts ("66674230", "1.2345679E+08") drop real digits.
      {66674232.0, 2, "66674232.00"},
      {static_cast<double>(123456789.0f), 0, "123456792"},
      {0.125, 2, "0.13"},
      {1e-10, 2, "0.00"},
      {123456789.0, 2, "123456789.00"},
      {1e20, 2, "100000000000000000000.00"},
      {7.0, 0, "7"},
      {0.5, 3, "0.500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.decimals), c.text)
        << "value " << c.value << " decimals " << c.decimals;
  }
}

TEST(FixedText, FloatSumsAtTwoDecimals) {
  // Tariff × litres in float arithmetic must show the cents the customer expects.
  for (int cents = 0; cents < 2000; cents += 7) {
    const float price = static_cast<float>(cents) / 100.0f;
    for (int litres : {1, 3, 19}) {
      const float sum = price * static_cast<float>(litres);
      // The expected amount stays in whole cents, so it has no rounding of its own. For 105 cents
      // and 1 litre it is 105, which prints as "1.05"; the %02ld keeps the zero of the 5 cents.
      const long expected = static_cast<long>(cents) * litres;
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%ld.%02ld", expected / 100, expected % 100);
      EXPECT_EQ(FixedText(sum, 2), buffer) << "price " << price << " litres " << litres;
    }
  }
}

TEST(RoundedText, WholeNumberHalfAwayFromZero) {
  struct Case {
    double value;
    const char* text;
  };
  // Halves move away from zero on both sides: 2.5 gives 3 and -1.5 gives -2. A negative value that
  // rounds to zero, such as -0.4, loses its minus sign.
  const Case cases[] = {
      {59.6, "60"}, {0.5, "1"},  {-0.5, "-1"}, {2.5, "3"},   {1.4999, "1"},    {-0.4, "0"},
      {0.0, "0"},   {-0.0, "0"}, {9.5, "10"},  {-1.5, "-2"}, {59.9666f, "60"}, {1e9, "1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundedText(c.value), c.text) << "value " << c.value;
  }
  EXPECT_EQ(RoundedText(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(ParseFloat, InvariantText) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // White space is allowed around the number but not inside it, and a decimal comma or a thousands
  // separator makes the text invalid. Too small and too large differ: 1e-50 becomes zero, while
  // 3.5e38 is refused. The words FloatText writes for special values are refused as well, so those
  // do not make the round trip.
  const Case cases[] = {
      {"35.5", 35.5f},
      {"  35.5\t\n", 35.5f},
      {"+2", 2.0f},
      {"-2.25", -2.25f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1e3", 1000.0f},
      {"1.5E-2", 0.015f},
      {"-0", -0.0f},
      {"1e-50", 0.0f},  // too small to hold is zero
      {"3.4028235e38", 3.4028235e38f},
      {"3.5e38", std::nullopt},  // beyond the float range
      {"1e39", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"35,5", std::nullopt},
      {"1,000.5", std::nullopt},
      {"1 000", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"0x10", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<float> parsed = ParseFloat(c.text);
    ASSERT_EQ(parsed.has_value(), c.value.has_value()) << "text \"" << c.text << "\"";
    if (c.value) {
      EXPECT_EQ(*parsed, *c.value) << "text \"" << c.text << "\"";
      // Zero and negative zero compare equal, so only the sign bit shows that "-0" kept its minus.
      EXPECT_EQ(std::signbit(*parsed), std::signbit(*c.value)) << "text \"" << c.text << "\"";
    }
  }
}

TEST(ParseDouble, InvariantText) {
  // The optional is compared directly with a number; an empty one is unequal to it, so a failed
  // parse fails the check without being dereferenced.
  EXPECT_EQ(ParseDouble(" 1600000000.5 "), 1600000000.5);
  EXPECT_EQ(ParseDouble("1e308"), 1e308);
  EXPECT_EQ(ParseDouble("-1.5e-300"), -1.5e-300);
  EXPECT_EQ(ParseDouble("0.30000000000000004"), 0.1 + 0.2);
  EXPECT_EQ(ParseDouble("3.5e38"), 3.5e38);  // fine for a double
  EXPECT_FALSE(ParseDouble("1e309").has_value());
  EXPECT_FALSE(ParseDouble("1,5").has_value());
  EXPECT_FALSE(ParseDouble("").has_value());
  EXPECT_FALSE(ParseDouble("nan").has_value());
  EXPECT_EQ(ParseDouble("1e-400"), 0.0);
  // Leading zeros add nothing to the size of the number, so the long text is still 1e-3.
  EXPECT_EQ(ParseDouble("00000000000000000000000000000000000000001e-3"), 0.001);
}

TEST(ParseInt32, InvariantText) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Both ends of the 32-bit range are accepted and one step beyond each is refused, not wrapped.
  // Text such as "1.0" or "1e3" is refused although its value is whole.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {" 42 ", 42},
      {"\t-7\n", -7},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {"1 000", std::nullopt},
      {"12a", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"0x1F", std::nullopt},
  };
  for (const auto& c : cases) {
    // Two empty optionals are equal, so this one comparison covers accepted and refused texts
    // alike.
    EXPECT_EQ(ParseInt32(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace rorizar
