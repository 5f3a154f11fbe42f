#include "platform/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/float_chars.hpp"

namespace rorizar {
namespace {

// A finite number as decimal digits: value = d1.d2d3...dn × 10^exponent, no leading zeros
// (zero itself is the single digit "0").
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Reads the scientific text of std::to_chars ("-1.2345e+07") into digits and exponent.
Decimal FromScientific(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  if (i < text.size()) {
    ++i;  // 'e'
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    int e = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), e);
    d.exponent = negativeExponent ? -e : e;
  }
  // to_chars never pads the shortest form, but "0e+00" still needs to count as zero.
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits == "0") d.exponent = 0;
  return d;
}

template <typename T>
Decimal Shortest(T value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = FloatToChars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::scientific);
  if (ec != std::errc()) return Decimal{false, "0", 0};
  return FromScientific(
      std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

// The decimal a rounding works from. Most numbers of the client are 32-bit floats widened to
// double on the way here; rounding (double)2.675f = 2.67499995... would show "2.67" where the
// customer's own figure reads 2.675. So a value that is exactly a float is taken by its float
// text, but only when that text states every digit to be shown: the float text of 66674232 is
// "66674230", whose last digits are not the value's but the float's lack of precision.
// `lowestShown` gives the position (power of ten) of the last digit the caller will show.
template <typename LowestShown>
Decimal RoundingSource(double value, LowestShown lowestShown) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  if (std::fabs(value) <= kFloatMax) {
    const float asFloat = static_cast<float>(value);
    if (static_cast<double>(asFloat) == value) {
      Decimal d = Shortest(asFloat);
      const long lowestStated =
          static_cast<long>(d.exponent) - static_cast<long>(d.digits.size()) + 1;
      if (lowestStated <= lowestShown(d)) return d;
    }
  }
  return Shortest(value);
}

bool IsZero(const Decimal& d) {
  return d.digits == "0";
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void KeepDigits(Decimal& d, long keep) {
  const long n = static_cast<long>(d.digits.size());
  if (keep >= n) return;
  if (keep < 0) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    long i = keep - 1;
    for (; i >= 0; --i) {
      char& c = d.digits[static_cast<std::size_t>(i)];
      if (c == '9') {
        c = '0';
      } else {
        ++c;
        break;
      }
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();  // the carry adds a digit in front; the count kept stays the same
      if (keep == 0) d.digits = "1";
      ++d.exponent;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty() || d.digits.find_first_not_of('0') == std::string::npos) {
    d.digits = "0";
    d.exponent = 0;
  }
}

std::string SpecialText(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// Plain decimal notation when the exponent lies in [minPlain, maxPlain], else "d.dddE+XX".
std::string Layout(const Decimal& d, int minPlain, int maxPlain) {
  if (IsZero(d)) return "0";  // a customer never needs to see "-0"
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e >= minPlain && e <= maxPlain) {
    if (e >= 0) {
      if (n <= e + 1) {
        out += d.digits;
        out.append(static_cast<std::size_t>(e + 1 - n), '0');
      } else {
        out.append(d.digits, 0, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(e + 1), std::string::npos);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += '.';
    out.append(d.digits, 1, std::string::npos);
  }
  out += 'E';
  out += e < 0 ? '-' : '+';
  const int magnitude = e < 0 ? -e : e;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

constexpr int kMinPlainExponent = -5;
constexpr int kMaxPlainExponent = 14;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits off one leading sign; the rest is returned in `body`.
bool TakeSign(std::string_view& body) {
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    const bool negative = body.front() == '-';
    body.remove_prefix(1);
    return negative;
  }
  return false;
}

// Checks the grammar digits [. digits] [e [sign] digits] (at least one mantissa digit) and
// tells whether the value's first significant digit lies below the units, which decides
// between underflow and overflow when the value does not fit.
bool ScanDecimal(std::string_view body, bool& belowOne) {
  std::size_t i = 0;
  long integerDigits = 0;
  long firstNonZero = std::numeric_limits<long>::min();  // position of the first significant digit
  long position = 0;
  bool any = false;
  for (; i < body.size() && IsDigit(body[i]); ++i) {
    any = true;
    if (body[i] != '0' && firstNonZero == std::numeric_limits<long>::min())
      firstNonZero = integerDigits;
    ++integerDigits;
  }
  if (i < body.size() && body[i] == '.') {
    ++i;
    position = -1;
    for (; i < body.size() && IsDigit(body[i]); ++i) {
      any = true;
      if (body[i] != '0' && firstNonZero == std::numeric_limits<long>::min())
        firstNonZero = position;
      --position;
    }
  }
  if (!any) return false;
  long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    if (i >= body.size() || !IsDigit(body[i])) return false;
    for (; i < body.size() && IsDigit(body[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (i != body.size()) return false;
  long magnitude = 0;
  if (firstNonZero != std::numeric_limits<long>::min()) {
    magnitude = firstNonZero >= 0 ? integerDigits - 1 - firstNonZero : firstNonZero;
  }
  belowOne = magnitude + exponent < 0;
  return true;
}

template <typename T>
std::optional<T> ParseFloating(std::string_view text) {
  std::string_view body = TrimBlanks(text);
  const bool negative = TakeSign(body);
  bool belowOne = false;
  if (!ScanDecimal(body, belowOne)) return std::nullopt;
  T value{};
  auto [end, ec] =
      FloatFromChars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large to hold is a failure.
    if (!belowOne) return std::nullopt;
    value = 0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::string FloatText(float value) {
  if (!std::isfinite(value)) return SpecialText(value);
  return Layout(Shortest(value), kMinPlainExponent, kMaxPlainExponent);
}

std::string DoubleText(double value) {
  if (!std::isfinite(value)) return SpecialText(value);
  return Layout(Shortest(value), kMinPlainExponent, kMaxPlainExponent);
}

std::string GeneralText(double value, int significantDigits) {
  if (!std::isfinite(value)) return SpecialText(value);
  if (significantDigits < 1) significantDigits = 1;
  Decimal d = RoundingSource(value, [&](const Decimal& f) {
    return static_cast<long>(f.exponent) - significantDigits + 1;
  });
  KeepDigits(d, significantDigits);
  return Layout(d, kMinPlainExponent, significantDigits - 1);
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return SpecialText(value);
  if (decimals < 0) decimals = 0;
  Decimal d = RoundingSource(value, [&](const Decimal&) { return -static_cast<long>(decimals); });
  KeepDigits(d, static_cast<long>(d.exponent) + decimals + 1);
  std::string out = (d.negative && !IsZero(d)) ? "-" : "";
  const long n = static_cast<long>(d.digits.size());
  const long e = IsZero(d) ? 0 : d.exponent;
  // Whole part.
  if (IsZero(d) || e < 0) {
    out += '0';
  } else {
    for (long i = 0; i <= e; ++i) out += i < n ? d.digits[static_cast<std::size_t>(i)] : '0';
  }
  if (decimals > 0) {
    out += '.';
    for (long p = -1; p >= -decimals; --p) {
      const long index = IsZero(d) ? n : e - p;  // the digit whose position is p
      out += (index >= 0 && index < n) ? d.digits[static_cast<std::size_t>(index)] : '0';
    }
  }
  return out;
}

std::string RoundedText(double value) {
  return FixedText(value, 0);
}

std::optional<float> ParseFloat(std::string_view text) {
  return ParseFloating<float>(text);
}

std::optional<double> ParseDouble(std::string_view text) {
  return ParseFloating<double>(text);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  std::string_view body = TrimBlanks(text);
  const bool negative = TakeSign(body);
  if (body.empty()) return std::nullopt;
  for (char c : body) {
    if (!IsDigit(c)) return std::nullopt;
  }
  // Read the magnitude wide so that "-2147483648" fits and "2147483648" does not.
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  if (magnitude > kMaxPositive + (negative ? 1u : 0u)) return std::nullopt;
  const std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(signedValue);
}

}  // namespace rorizar
