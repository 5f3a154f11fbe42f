#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rorizar {

// Numbers as text, always with invariant conventions ("." decimals): replies from the service are
// machine text, and the customer-facing forms must not change with the device's locale.

// Default text of a 32-bit float: the shortest text that reads back to the same float
// ("5", "2.5", "0.1"); exponent form ("1E+20") outside the plain range.
std::string FloatText(float value);
// Default text of a double, by the same rule.
std::string DoubleText(double value);
// General format with at most `significantDigits` significant digits ("1.234568E+08" for 7).
std::string GeneralText(double value, int significantDigits = 7);
// Fixed decimals, as the pattern "0.00" for 2 (rounding half away from zero).
std::string FixedText(double value, int decimals);
// The pattern "{0:0}": rounded to a whole number, half away from zero ("60" for 59.6).
std::string RoundedText(double value);

// Invariant parsing. Leading and trailing blanks and one leading sign are allowed; anything else,
// an empty text and overflow fail.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace rorizar
