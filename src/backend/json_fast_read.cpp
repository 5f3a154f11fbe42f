#include "backend/json_fast_read.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <boost/mp11/algorithm.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "backend/json_read.hpp"
#include "backend/json_traits.hpp"
#include "platform/float_chars.hpp"
#include "platform/utf8.hpp"

namespace rorizar::json_detail {
namespace {

// Thrown inside the fast reader when it refuses a text; never leaves FastRead.
struct Refused {};

[[noreturn]] void Refuse() {
  throw Refused{};
}

// The reader's small steps are taken for every byte or token; left out of line (as the compiler
// would, for their refusals), calling them costs more than what they do.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

// Deeper than any record nests; anything deeper is left to the reference reader and its limit.
constexpr int kMaxDepth = 256;

// Half a unit in the last place above the largest float (as the reference reader's limit).
constexpr double kFloatOverflow = 0x1.ffffffp127;

// Below this a list is left to grow as it fills: guessing its length pays only for long ones.
constexpr std::size_t kGuessLengthFrom = std::size_t{64} << 10;

// Powers of ten a double holds exactly: a mantissa of at most 53 bits scaled by one of them is a
// single correctly rounded operation, the same double any exact reader gives.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first quote, backslash or control character from `at`, or `end`. Eight bytes at a time,
// since strings (the addresses above all) are most of a machine list's bytes.
ALWAYS_INLINE const char* FindStringStop(const char* at, const char* end) {
#if defined(__SSE2__)
  // Sixteen at a time where every x86-64 processor can: the same test, a byte per lane.
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i backslashes = _mm_set1_epi8('\\');
  const __m128i controls = _mm_set1_epi8(0x1F);
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)),
        _mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes));
    const int marks = _mm_movemask_epi8(found);
    if (marks != 0) return at + std::countr_zero(static_cast<unsigned>(marks));
    at += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (end - at >= 8) {
    const std::uint64_t word = Load64(at);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    // A byte's high bit is set for a zero byte (a quote or backslash) or one below 0x20. The
    // subtraction's borrow can mark bytes after the first such byte, never one before it, so the
    // lowest mark is exact.
    const std::uint64_t found = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                 ((word - kOnes * 0x20) & ~word)) &
                                kHigh;
    if (found != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return at + (std::countr_zero(found) >> 3);
      } else {
        break;
      }
    }
    at += 8;
  }
  for (; at < end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\' || c < 0x20) return at;
  }
  return end;
}

constexpr std::uint64_t kIntegerPowers[] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// How many of the word's bytes, from the first in memory (the lowest on a little-endian
// processor), are ASCII digits. A byte is a digit when its high half is 3 and adding 6 leaves it
// 3; no byte of UTF-8 text is large enough for the addition to carry into the next.
ALWAYS_INLINE int LeadingDigits(std::uint64_t word) {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ull;
  const std::uint64_t tagged =
      (word & kHighHalves) | (((word + 0x0606060606060606ull) & kHighHalves) >> 4);
  const std::uint64_t other = tagged ^ 0x3333333333333333ull;  // zero where a digit stands
  const std::uint64_t marks =
      (((other & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | other) & 0x8080808080808080ull;
  return marks == 0 ? 8 : std::countr_zero(marks) >> 3;
}

// Eight digit values, one a byte, the first in memory the most significant, as one number: pairs
// of digits are joined, then the four pairs with one multiplication each for two of them.
ALWAYS_INLINE std::uint64_t EightDigits(std::uint64_t values) {
  values = values * 10 + (values >> 8);
  return (((values & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((values >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

// A number as written: its digits without the point as one integer, and the power of ten that
// scales them.
struct NumberToken {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::uint64_t digits = 0;
  std::int64_t significant = 0;  // digits from the first non-zero one; past 19 `digits` wrapped
  std::int64_t exponent = 0;
  bool negative = false;
  bool integer = true;
};

// The text being read, from the current position. The text has been checked to be UTF-8, so
// only the JSON grammar is checked here.
class Reader {
 public:
  Reader(const char* begin, const char* end) : at_(begin), end_(end) {}

  // The next character after white space; a NUL, which no JSON text has outside a string, at the
  // end.
  ALWAYS_INLINE char Peek() {
    while (at_ < end_ && static_cast<unsigned char>(*at_) <= ' ' && IsBlank(*at_)) ++at_;
    return at_ < end_ ? *at_ : '\0';
  }
  ALWAYS_INLINE void Expect(char c) {
    if (Peek() != c) Refuse();
    ++at_;
  }
  // Past a character Peek has just shown.
  ALWAYS_INLINE void Skip() { ++at_; }
  // After a member or an element: true past a comma (more follow), false past `close`.
  ALWAYS_INLINE bool More(char close) {
    const char c = Peek();
    if (c != ',' && c != close) Refuse();
    ++at_;
    return c == ',';
  }
  ALWAYS_INLINE bool AtEnd() {
    Peek();
    return at_ == end_;
  }
  const char* Position() const { return at_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

  ALWAYS_INLINE void Word(std::string_view word) {
    if (Left() < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) Refuse();
    at_ += word.size();
  }
  ALWAYS_INLINE void Null() { Word("null"); }
  ALWAYS_INLINE bool Bool() {
    const char c = Peek();
    if (c == 't') {
      Word("true");
      return true;
    }
    if (c == 'f') {
      Word("false");
      return false;
    }
    Refuse();
  }

  // At a key's opening quote: whether the key is exactly `name`, written without escapes; if so
  // the key is passed. A quote right after the name cannot be escaped, since no name ends in a
  // backslash.
  bool KeyIs(std::string_view name) {
    const std::size_t n = name.size();
    if (Peek() != '"' || Left() < n + 2) return false;
    const char* raw = at_ + 1;
    if (raw[n] != '"' || std::memcmp(name.data(), raw, n) != 0) return false;
    at_ = raw + n + 1;
    return true;
  }
  // The same for a name of `N` characters known when compiling: names are short enough for two
  // overlapping word loads.
  template <std::size_t N>
  ALWAYS_INLINE bool KeyIs(const char* name) {
    if (Peek() != '"' || Left() < N + 2) return false;
    const char* raw = at_ + 1;
    if (raw[N] != '"') return false;
    bool same = true;
    if constexpr (N >= 8 && N <= 16) {
      same = Load64(name) == Load64(raw) && Load64(name + N - 8) == Load64(raw + N - 8);
    } else if constexpr (N >= 4 && N < 8) {
      same = Load32(name) == Load32(raw) && Load32(name + N - 4) == Load32(raw + N - 4);
    } else {
      same = std::memcmp(name, raw, N) == 0;
    }
    if (same) at_ = raw + N + 1;
    return same;
  }

  // Whether the text goes on with exactly the `N` bytes at `bytes`; if so they are passed. The
  // loads overlap rather than read past either.
  template <std::size_t N>
  ALWAYS_INLINE bool Follows(const char* bytes) {
    if (Left() < N) return false;
    bool same = true;
    if constexpr (N >= 4 && N <= 8) {
      same = Load32(at_) == Load32(bytes) && Load32(at_ + N - 4) == Load32(bytes + N - 4);
    } else if constexpr (N > 8 && N <= 16) {
      same = Load64(at_) == Load64(bytes) && Load64(at_ + N - 8) == Load64(bytes + N - 8);
    } else if constexpr (N > 16 && N <= 24) {
      same = Load64(at_) == Load64(bytes) && Load64(at_ + 8) == Load64(bytes + 8) &&
             Load64(at_ + N - 8) == Load64(bytes + N - 8);
    } else {
      same = std::memcmp(at_, bytes, N) == 0;
    }
    if (same) at_ += N;
    return same;
  }

  // A string without escapes, at its opening quote: passed, with its text in `text`. False, with
  // nothing passed, for any other.
  ALWAYS_INLINE bool PlainString(std::string_view& text) {
    if (Peek() != '"') Refuse();
    const char* run = at_ + 1;
    const char* stop = FindStringStop(run, end_);
    if (stop == end_ || *stop != '"') return false;
    text = std::string_view(run, static_cast<std::size_t>(stop - run));
    at_ = stop + 1;
    return true;
  }

  // A string, at its opening quote: its text into `out`, or only checked when `out` is null.
  ALWAYS_INLINE void String(std::string* out) {
    if (Peek() != '"') Refuse();
    const char* run = ++at_;
    const char* stop = FindStringStop(run, end_);
    if (stop < end_ && *stop == '"') {
      // No escapes: the text as it stands, in one allocation of its size.
      if (out) out->assign(run, static_cast<std::size_t>(stop - run));
      at_ = stop + 1;
      return;
    }
    if (out) out->clear();
    for (;;) {
      if (stop == end_ || *stop != '\\') Refuse();  // unclosed, or a raw control character
      if (out) out->append(run, static_cast<std::size_t>(stop - run));
      at_ = stop;
      Escape(out);
      run = at_;
      stop = FindStringStop(run, end_);
      if (stop < end_ && *stop == '"') {
        if (out) out->append(run, static_cast<std::size_t>(stop - run));
        at_ = stop + 1;
        return;
      }
    }
  }

  // An integer for a 32-bit field. What is not one as it stands (a fraction, an exponent, too many
  // digits, a leading zero) is refused, and the reference reader says why.
  ALWAYS_INLINE std::int64_t SmallInteger() {
    if (Peek() == '\0') Refuse();
    const char* p = at_;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!IsDigit(*p)) Refuse();
    std::uint64_t value = 0;
    if (*p == '0') {
      ++p;
    } else {
      const char* first = p;
      for (; IsDigit(*p) && p - first < 11; ++p)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (IsDigit(*p) || *p == '.' || *p == 'e' || *p == 'E') Refuse();
    at_ = p;
    const auto magnitude = static_cast<std::int64_t>(value);
    return negative ? -magnitude : magnitude;
  }

  // The text ends in '}' (FastRead makes sure), so a scan of a number's characters stops inside
  // the text without looking for its end.
  ALWAYS_INLINE NumberToken Number() {
    if (Peek() == '\0') Refuse();
    NumberToken token;
    token.begin = at_;
    const char* p = at_;
    if (*p == '-') {
      token.negative = true;
      ++p;
    }
    if (!IsDigit(*p)) Refuse();
    if (*p == '0') {
      ++p;  // a leading zero stands alone; a digit after it ends the number, and the grammar fails
    } else {
      p = Digits<false>(p, token);
    }
    if (*p == '.') {
      token.integer = false;
      ++p;
      if (!IsDigit(*p)) Refuse();
      const char* fraction = p;
      if (token.digits == 0) {
        while (*p == '0') ++p;  // not significant
      }
      p = Digits<true>(p, token);
      token.exponent -= p - fraction;
    }
    if (*p == 'e' || *p == 'E') {
      token.integer = false;
      ++p;
      bool down = false;
      if (*p == '+' || *p == '-') {
        down = *p == '-';
        ++p;
      }
      if (!IsDigit(*p)) Refuse();
      std::int64_t power = 0;
      for (; IsDigit(*p); ++p) {
        // Far beyond any double; held there so that it cannot overflow.
        if (power < 100000) power = power * 10 + (*p - '0');
      }
      token.exponent += down ? -power : power;
    }
    at_ = p;
    token.end = p;
    return token;
  }

 private:
  // Runs of digits, of a fraction, are read eight bytes at a time: the coordinates' fractions are
  // most of a machine list's digits. The whole part before the point is mostly short, and a byte at
  // a time is quicker for it.
  template <bool kWords>
  ALWAYS_INLINE const char* Digits(const char* p, NumberToken& token) {
    const char* start = p;
    std::uint64_t digits = token.digits;
    if constexpr (kWords && std::endian::native == std::endian::little) {
      while (end_ - p >= 8) {
        const std::uint64_t word = Load64(p);
        const int count = LeadingDigits(word);
        if (count == 0) break;
        // Subtracting '0' borrows only above a byte below '0', so never inside the digits; the
        // shift then drops whatever follows them and leaves zeros, that is leading zeros, in
        // front.
        const std::uint64_t values = (word - 0x3030303030303030ull) << (8 * (8 - count));
        digits = digits * kIntegerPowers[count] + EightDigits(values);
        p += count;
        if (count < 8) {
          token.digits = digits;
          token.significant += p - start;
          return p;
        }
      }
    }
    for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    token.digits = digits;
    token.significant += p - start;
    return p;
  }

  std::uint32_t Hex4() {
    if (Left() < 4) Refuse();
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(at_[i]);
      if (digit < 0) Refuse();
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    return code;
  }

  // At a backslash: the escape's character appended to `out`. A surrogate must come as a high one
  // followed by a low one; anything else is left to the reference reader.
  void Escape(std::string* out) {
    if (Left() < 2) Refuse();
    const char kind = at_[1];
    at_ += 2;
    char plain = 0;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        plain = kind;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        std::uint32_t code = Hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) Refuse();
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (Left() < 2 || at_[0] != '\\' || at_[1] != 'u') Refuse();
          at_ += 2;
          const std::uint32_t low = Hex4();
          if (low < 0xDC00 || low > 0xDFFF) Refuse();
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) AppendUtf8(*out, static_cast<char32_t>(code));
        return;
      }
      default:
        Refuse();
    }
    if (out) *out += plain;
  }

  const char* at_;
  const char* end_;
};

// An integer token as the reference parser holds it (a 64-bit integer); one of nineteen digits or
// more is left to it.
ALWAYS_INLINE std::int64_t IntegerValue(const NumberToken& token) {
  if (!token.integer || token.significant > 18) Refuse();
  const auto magnitude = static_cast<std::int64_t>(token.digits);
  return token.negative ? -magnitude : magnitude;
}

// Any number as a double, exactly as the reference reader gets it: an integer converted from its
// 64-bit value (so "-0" is 0), any other number correctly rounded. What could read differently
// (more digits than 64 bits hold, results beyond a double's range or too small for one, a
// negative zero) is left to the reference reader.
ALWAYS_INLINE double DoubleValue(const NumberToken& token) {
  if (token.integer) return static_cast<double>(IntegerValue(token));
  if (token.significant > 19) Refuse();
  if (token.digits == 0) {
    if (token.negative) Refuse();
    return 0;
  }
  double value = 0;
  if (token.digits <= (std::uint64_t{1} << 53) && token.exponent >= -kLargestExactPower &&
      token.exponent <= kLargestExactPower) {
    value = static_cast<double>(token.digits);
    value = token.exponent < 0 ? value / kExactPowers[-token.exponent]
                               : value * kExactPowers[token.exponent];
    return token.negative ? -value : value;
  }
  const auto result = FloatFromChars(token.begin, token.end, value);
  if (result.ec != std::errc() || result.ptr != token.end || !std::isfinite(value) || value == 0) {
    Refuse();
  }
  return value;
}

// Looks at every part of a value that no field takes, as the reference parser does.
void Validate(Reader& in, int depth) {
  if (depth > kMaxDepth) Refuse();
  switch (in.Peek()) {
    case '{':
      in.Skip();
      if (in.Peek() == '}') {
        in.Skip();
        return;
      }
      for (;;) {
        in.String(nullptr);
        in.Expect(':');
        Validate(in, depth + 1);
        if (!in.More('}')) return;
      }
    case '[':
      in.Skip();
      if (in.Peek() == ']') {
        in.Skip();
        return;
      }
      for (;;) {
        Validate(in, depth + 1);
        if (!in.More(']')) return;
      }
    case '"':
      in.String(nullptr);
      return;
    case 't':
    case 'f':
      in.Bool();
      return;
    case 'n':
      in.Null();
      return;
    default:
      // Whatever kind of number it is, it must be one the reference parser reads.
      DoubleValue(in.Number());
      return;
  }
}

template <class T>
void ReadValue(Reader& in, T& target, int depth);

template <class T>
void ReadField(Reader& in, T& field, int depth) {
  if constexpr (!kIsOptional<T>) {
    // A field that cannot be absent takes the value it is written with when empty.
    if (in.Peek() == 'n') {
      in.Null();
      field = T{};
      return;
    }
  }
  ReadValue(in, field, depth);
}

// The text that comes before a member's value where the record is written as our writer and the
// service write it: `,"name":`, or without the comma for the first member.
template <class T, std::size_t I>
struct MemberKey {
  static constexpr std::string_view kName = MemberNames(Members<T>{})[I];
  static constexpr std::size_t kSize = kName.size() + 4;
  static constexpr std::array<char, kSize> kBytes = [] {
    std::array<char, kSize> bytes{};
    bytes[0] = ',';
    bytes[1] = '"';
    for (std::size_t i = 0; i < kName.size(); ++i) bytes[2 + i] = kName[i];
    bytes[kSize - 2] = '"';
    bytes[kSize - 1] = ':';
    return bytes;
  }();
};

template <class T>
void ReadMembers(Reader& in, T& record, int depth) {
  if (depth > kMaxDepth) Refuse();
  static constexpr auto kNames = MemberNames(Members<T>{});
  constexpr std::size_t kCount = kNames.size();
  in.Expect('{');
  if (in.Peek() == '}') {
    in.Skip();
    return;
  }
  // Replies and our writer list the keys in member order: while they come so, each member is
  // read by code of its own, with no search and no dispatch, and when nothing stands between the
  // tokens, the comma, the key and the colon are one comparison.
  std::size_t next = 0;
  bool inOrder = true;  // when it turns false, the text is at a key
  bool closed = false;
  boost::mp11::mp_for_each<boost::mp11::mp_iota_c<kCount>>([&](auto index) {
    constexpr std::size_t kIndex = decltype(index)::value;
    if (!inOrder || closed) return;
    using Key = MemberKey<T, kIndex>;
    constexpr std::size_t kSkip = kIndex == 0 ? 1 : 0;
    if (!in.template Follows<Key::kSize - kSkip>(Key::kBytes.data() + kSkip)) {
      if constexpr (kIndex > 0) {
        if (!in.More('}')) {
          closed = true;
          return;
        }
      }
      if (!in.template KeyIs<Key::kName.size()>(Key::kName.data())) {
        inOrder = false;
        next = kIndex;
        return;
      }
      in.Expect(':');
    }
    using D = boost::mp11::mp_at_c<Members<T>, kIndex>;
    ReadField(in, record.*D::pointer, depth + 1);
  });
  if (closed || (inOrder && !in.More('}'))) return;
  // The rest in any order, searched from the member after the one found last.
  for (;;) {
    if (in.Peek() != '"') Refuse();
    std::size_t found = kCount;
    for (std::size_t step = 0; step < kCount; ++step) {
      const std::size_t candidate = next + step < kCount ? next + step : next + step - kCount;
      if (in.KeyIs(kNames[candidate])) {
        found = candidate;
        break;
      }
    }
    if (found == kCount) {
      // An unknown key, or a member's name written with escapes: the comparison is with its
      // unescaped text.
      std::string key;
      in.String(&key);
      for (std::size_t candidate = 0; candidate < kCount; ++candidate) {
        if (key == kNames[candidate]) {
          found = candidate;
          break;
        }
      }
    }
    in.Expect(':');
    if (found == kCount) {
      Validate(in, depth + 1);
    } else {
      next = found + 1 == kCount ? 0 : found + 1;
      boost::mp11::mp_with_index<kCount>(found, [&](auto index) {
        using D = boost::mp11::mp_at_c<Members<T>, decltype(index)::value>;
        ReadField(in, record.*D::pointer, depth + 1);
      });
    }
    if (!in.More('}')) return;
  }
}

// Room for a long list at once, guessed from its first element, so that it does not move (and
// stand twice in memory) while it grows. A small first element could ask for far more room than
// the list needs, so the room asked for is never more than the bytes of text left: a list of
// machines takes less than its text.
template <class V>
bool GuessLength(V& list, std::size_t firstBytes, std::size_t left) {
  if (left < kGuessLengthFrom) return false;
  const std::size_t guess = left / (firstBytes + 1);
  const std::size_t wanted =
      std::min(1 + guess + guess / 10 + 16, left / sizeof(typename V::value_type));
  if (wanted <= list.capacity()) return false;
  list.reserve(wanted);
  return true;
}

template <class T>
void ReadValue(Reader& in, T& target, int depth) {
  if constexpr (std::is_same_v<T, bool>) {
    target = in.Bool();
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    const std::int64_t number = in.SmallInteger();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
      Refuse();
    }
    target = static_cast<std::int32_t>(number);
  } else if constexpr (std::is_same_v<T, float>) {
    const double number = DoubleValue(in.Number());
    if (number >= kFloatOverflow || number <= -kFloatOverflow) Refuse();
    target = static_cast<float>(number);
  } else if constexpr (std::is_same_v<T, double>) {
    target = DoubleValue(in.Number());
  } else if constexpr (std::is_same_v<T, std::string>) {
    in.String(&target);
  } else if constexpr (kIsOptional<T>) {
    if (in.Peek() == 'n') {
      in.Null();
      target.reset();
      return;
    }
    if constexpr (std::is_same_v<T, std::optional<std::string>>) {
      // Made at its size straight from the text: no empty string first, grown after.
      std::string_view plain;
      if (in.PlainString(plain)) {
        if (target) {
          target->assign(plain);
        } else {
          target.emplace(plain.data(), plain.size());
        }
        return;
      }
    }
    // An absent record starts from its own defaults before the object is applied to it.
    if (!target) target.emplace();
    ReadValue(in, *target, depth);
  } else if constexpr (kIsVector<T>) {
    if (depth > kMaxDepth) Refuse();
    in.Expect('[');
    target.clear();
    if (in.Peek() == ']') {
      in.Skip();
      return;
    }
    const char* first = in.Position();
    ReadValue(in, target.emplace_back(), depth + 1);
    const bool guessed =
        GuessLength(target, static_cast<std::size_t>(in.Position() - first), in.Left());
    while (in.More(']')) ReadValue(in, target.emplace_back(), depth + 1);
    // A guess far too long gives its room back.
    if (guessed && target.capacity() - target.size() > target.size() / 4 + 64) {
      target.shrink_to_fit();
    }
  } else if constexpr (kIsRecord<T>) {
    ReadMembers(in, target, depth);
  } else {
    static_assert(kAlwaysFalse<T>, "this field type has no JSON form");
  }
}

}  // namespace

template <class T>
bool FastRead(std::string_view text, T& record) {
  // The reference parser takes only UTF-8; checked once for the whole text, strings and all.
  if (!simdjson::validate_utf8(text.data(), text.size())) return false;
  // Nothing but white space may follow the root object; without it the text ends in the
  // object's '}', which the reader relies on to stop inside the text.
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty() || text.back() != '}') return false;
  try {
    Reader in(text.data(), text.data() + text.size());
    ReadMembers(in, record, 0);
    return in.AtEnd();
  } catch (const Refused&) {
    return false;
  }
}

#undef ALWAYS_INLINE

// Built here, for every record.
template bool FastRead(std::string_view, UserInfo&);
template bool FastRead(std::string_view, User&);
template bool FastRead(std::string_view, Region&);
template bool FastRead(std::string_view, Regions&);
template bool FastRead(std::string_view, Rorizar&);
template bool FastRead(std::string_view, Vodomats&);
template bool FastRead(std::string_view, Water&);
template bool FastRead(std::string_view, Card&);
template bool FastRead(std::string_view, UnbindCadrd&);
template bool FastRead(std::string_view, CardResp&);
template bool FastRead(std::string_view, BuyResp&);
template bool FastRead(std::string_view, Order&);
template bool FastRead(std::string_view, Orders&);
template bool FastRead(std::string_view, Stocks&);
template bool FastRead(std::string_view, Articles&);
template bool FastRead(std::string_view, Banner&);
template bool FastRead(std::string_view, Cards&);
template bool FastRead(std::string_view, Points&);
template bool FastRead(std::string_view, RedirectURL&);

}  // namespace rorizar::json_detail
