#include "backend/json_write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "platform/float_chars.hpp"

namespace rorizar::json_detail {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The longest text one input byte can become (\u00XX), and how much input is escaped per request
// for room, so that a long string never asks for six times its size at once.
constexpr std::size_t kMaxPerByte = 6;
constexpr std::size_t kChunk = 4096;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

constexpr std::uint64_t HasZeroByte(std::uint64_t x) {
  return (x - kOnes) & ~x & kHighBits;
}

// Whether any of eight bytes is not plain printable ASCII other than a quote or a backslash. The
// byte-wise tests can mark a byte next to a true hit by a borrow, but never miss one, so the
// answer as a whole is exact.
constexpr bool NeedsAttention(std::uint64_t block) {
  const std::uint64_t control = (block - kOnes * 0x20) & ~block & kHighBits;
  const std::uint64_t quote = HasZeroByte(block ^ (kOnes * '"'));
  const std::uint64_t backslash = HasZeroByte(block ^ (kOnes * '\\'));
  return ((block & kHighBits) | control | quote | backslash) != 0;
}

char* WriteEscape(char* p, unsigned char c) {
  *p++ = '\\';
  switch (c) {
    case '"':
      *p++ = '"';
      return p;
    case '\\':
      *p++ = '\\';
      return p;
    case '\b':
      *p++ = 'b';
      return p;
    case '\f':
      *p++ = 'f';
      return p;
    case '\n':
      *p++ = 'n';
      return p;
    case '\r':
      *p++ = 'r';
      return p;
    case '\t':
      *p++ = 't';
      return p;
    default:
      *p++ = 'u';
      *p++ = '0';
      *p++ = '0';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 0xF];
      return p;
  }
}

// Length of the valid UTF-8 sequence at `at`, or 0 when the byte there does not start one
// (stray continuation bytes, overlong forms, surrogates, code points above U+10FFFF).
std::size_t ValidSequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(at);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(at + 1) || !continuation(at + 2)) return 0;
    const unsigned char second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(at + 1) || !continuation(at + 2) || !continuation(at + 3)) return 0;
    const unsigned char second = byte(at + 1);
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

std::size_t DigitCount(std::uint64_t value) {
  std::size_t count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// The shortest round-trip text of most coordinates, prices and amounts, found without the general
// shortest-digits algorithm, which costs more than the rest of writing a machine. Writes exactly
// what std::to_chars writes, or nothing and returns false when it cannot be sure of that.
//
// With k fraction digits, the candidate m = round(|value| * 10^k) is read back as m / 10^k; m and
// 10^k are exact, so that one correctly rounded division is what any correct parser yields for the
// text. The least k that reads back gives the fewest significant digits (below 10^13 the whole
// integer part is always significant), and m is the closest such text to the value because the
// product is within 0.4 of m while its error stays far below 0.1.
template <class F>
bool AppendShortestFixed(JsonOutput& out, F value) {
  constexpr bool kFloat = std::is_same_v<F, float>;
  constexpr int kMaxFraction = kFloat ? 7 : 9;
  constexpr double kMaxScaled = kFloat ? 16777216.0 : 1e13;  // m stays exact in F
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude >= 1e-3 && magnitude < 1e9)) return false;
  for (int k = 0; k <= kMaxFraction; ++k) {
    const double scaled = magnitude * kPowersOfTen[k];
    if (scaled >= kMaxScaled) return false;
    const double m = std::round(scaled);
    const bool readsBack = kFloat ? static_cast<float>(m) / static_cast<float>(kPowersOfTen[k]) ==
                                        static_cast<float>(magnitude)
                                  : m / kPowersOfTen[k] == magnitude;
    if (!readsBack) continue;
    if (std::fabs(scaled - m) > 0.4) return false;

    const auto digits = static_cast<std::uint64_t>(m);
    const std::size_t digitCount = DigitCount(digits);
    const auto fraction = static_cast<std::size_t>(k);
    // to_chars takes the exponent form when it is shorter ("1e+05" for 100000); for the values
    // here its exponent has two digits.
    std::size_t significant = digitCount;
    if (fraction == 0) {
      for (std::uint64_t rest = digits; rest % 10 == 0; rest /= 10) --significant;
    }
    const std::size_t exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    const std::size_t fixedLength =
        fraction == 0 ? digitCount : (digitCount > fraction ? digitCount + 1 : fraction + 2);
    if (fixedLength > exponentLength) return false;

    char* const begin = out.Room(fixedLength + 1);
    char* p = begin;
    if (value < 0) *p++ = '-';
    char text[20];
    const auto written = std::to_chars(text, text + sizeof text, digits);
    const std::size_t length = static_cast<std::size_t>(written.ptr - text);
    if (fraction == 0) {
      std::memcpy(p, text, length);
      p += length;
    } else if (length > fraction) {
      std::memcpy(p, text, length - fraction);
      p += length - fraction;
      *p++ = '.';
      std::memcpy(p, text + length - fraction, fraction);
      p += fraction;
    } else {
      *p++ = '0';
      *p++ = '.';
      for (std::size_t zeros = fraction - length; zeros > 0; --zeros) *p++ = '0';
      std::memcpy(p, text, length);
      p += length;
    }
    out.Advance(static_cast<std::size_t>(p - begin));
    return true;
  }
  return false;
}

template <class F>
void AppendFloating(JsonOutput& out, F value, const JsonPath& path) {
  if (!std::isfinite(value)) Fail(path, "infinity and NaN have no JSON form");
  // "-0" is an integer to a JSON reader, and integers have no sign of zero; the fraction keeps it.
  if (value == 0 && std::signbit(value)) {
    out.Put("-0.0", 4);
    return;
  }
  if (AppendShortestFixed(out, value)) return;
  constexpr std::size_t kLongest = 32;
  char* const begin = out.Room(kLongest);
  // A whole number of 2^63 or more written out in digits ("123456789012345680000") is an
  // integer to a JSON reader, and one too large for any integer type it has: the reader refuses
  // it. The exponent form makes it a floating-point number again, which reads back.
  const bool beyondIntegers = std::fabs(static_cast<double>(value)) >= 0x1p63;
  const auto format = beyondIntegers ? std::chars_format::scientific : std::chars_format::general;
  auto result = beyondIntegers ? FloatToChars(begin, begin + kLongest, value, format)
                               : FloatToChars(begin, begin + kLongest, value);
  if constexpr (std::is_same_v<F, float>) {
    // Readers take every number as a double first, and rounding twice (to double, then to float)
    // can land on a neighbour of the float that the shortest text names; of all finite floats
    // only ±7.038531e-26 does. Nine digits always survive the double step.
    double back = 0;
    FloatFromChars(begin, result.ptr, back);
    if (static_cast<float>(back) != value) {
      result = FloatToChars(begin, begin + kLongest, value, format, beyondIntegers ? 8 : 9);
    }
  }
  out.Advance(static_cast<std::size_t>(result.ptr - begin));
}

}  // namespace

void JsonOutput::Grow(std::size_t count) {
  text_.resize(std::max({text_.size() * 2, used_ + count, std::size_t{256}}));
}

void AppendString(JsonOutput& out, std::string_view text) {
  out.Put('"');
  const char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // A sequence that starts before the end of a chunk may run three bytes past it.
    const std::size_t chunkEnd = std::min(n, i + kChunk);
    char* const begin = out.Room((chunkEnd - i) * kMaxPerByte + 3);
    char* p = begin;
    while (i < chunkEnd) {
      if (i + 8 <= chunkEnd) {
        std::uint64_t block;
        std::memcpy(&block, s + i, 8);
        if (!NeedsAttention(block)) {
          std::memcpy(p, &block, 8);
          p += 8;
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const std::size_t length = ValidSequenceLength(text, i);
        if (length == 0) {
          std::memcpy(p, kReplacement, 3);
          p += 3;
          ++i;
        } else {
          for (std::size_t k = 0; k < length; ++k) *p++ = s[i + k];
          i += length;
        }
      } else if (c < 0x20 || c == '"' || c == '\\') {
        p = WriteEscape(p, c);
        ++i;
      } else {
        *p++ = static_cast<char>(c);
        ++i;
      }
    }
    out.Advance(static_cast<std::size_t>(p - begin));
  }
  out.Put('"');
}

void AppendInt32(JsonOutput& out, std::int32_t value) {
  constexpr std::size_t kLongest = 11;  // "-2147483648"
  char* const begin = out.Room(kLongest);
  const auto result = std::to_chars(begin, begin + kLongest, value);
  out.Advance(static_cast<std::size_t>(result.ptr - begin));
}

void AppendFloat(JsonOutput& out, float value, const JsonPath& path) {
  AppendFloating(out, value, path);
}

void AppendDouble(JsonOutput& out, double value, const JsonPath& path) {
  AppendFloating(out, value, path);
}

}  // namespace rorizar::json_detail
