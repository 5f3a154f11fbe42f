#include "backend/json_fast_read.hpp"

#include <simdjson.h>

#include <boost/mp11/algorithm.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "backend/json_read.hpp"
#include "backend/json_traits.hpp"

// Only a build for AVX2 (or ARM64) makes the one-pass reader worth taking: compiled for the
// baseline instruction set, its parser would be slower than the reference reader's, which picks
// its instructions at run time. In WebAssembly both have the same one portable kernel.
#if SIMDJSON_CAN_ALWAYS_RUN_HASWELL || SIMDJSON_CAN_ALWAYS_RUN_ICELAKE || \
    SIMDJSON_CAN_ALWAYS_RUN_ARM64 || defined(__EMSCRIPTEN__)
#define RORIZAR_FAST_READER_BUILT 1
#else
#define RORIZAR_FAST_READER_BUILT 0
#endif

namespace rorizar::json_detail {
namespace {

// simdjson 3.9 asks whether a key's invalid escapes may be replaced; earlier versions always
// refuse them, which is what the reader wants from either.
template <class Field>
auto UnescapedKey(Field& field) {
  if constexpr (requires { field.unescaped_key(false); }) {
    return field.unescaped_key(false);
  } else {
    return field.unescaped_key();
  }
}

namespace od = simdjson::ondemand;

// Thrown inside the fast reader when it refuses a text; never leaves FastRead.
struct Refused {};

// Deeper than any record nests; anything deeper is left to the reference reader and its limit.
constexpr int kMaxDepth = 256;

// Half a unit in the last place above the largest float (as the reference reader's limit).
constexpr double kFloatOverflow = 0x1.ffffffp127;

// Buffers of a text up to this size are kept for the next one. A larger text's are kept only
// while texts of that size keep coming (a large machine list read again and again) and are given
// back when a much smaller one follows, so that one large reply holds them only until the next
// ordinary one.
constexpr std::size_t kAlwaysKept = 8u << 20;

[[noreturn]] void Refuse() {
  throw Refused{};
}

template <class R, class V>
void Take(R&& result, V& out) {
  if (std::forward<R>(result).get(out) != simdjson::SUCCESS) Refuse();
}

bool RunsHere() {
#if !RORIZAR_FAST_READER_BUILT
  return false;
#elif SIMDJSON_CAN_ALWAYS_RUN_ARM64 || defined(__EMSCRIPTEN__)
  return true;
#else
  static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul") &&
                           __builtin_cpu_supports("popcnt");
  return runs;
#endif
}

struct Slot {
  od::parser parser;
  // The text with the zeroed padding the parser may read past its end.
  std::string padded;
  bool busy = false;
};

// One text being read. Each thread reuses one parser and one padded copy of the text.
class FastDocument {
 public:
  explicit FastDocument(std::string_view text) {
    static thread_local Slot local;
    if (local.busy) {
      // Nothing is read while the fast reader runs, but a slot in use is never overwritten.
      spare_ = std::make_unique<Slot>();
      slot_ = spare_.get();
    } else {
      slot_ = &local;
      local.busy = true;
      if (local.parser.capacity() > kAlwaysKept && text.size() < local.parser.capacity() / 4) {
        local.parser = od::parser{};
        std::string().swap(local.padded);
      }
    }
    std::string& padded = slot_->padded;
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    if (!text.empty()) std::memcpy(padded.data(), text.data(), text.size());
    std::memset(padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    view_ = simdjson::padded_string_view(padded.data(), text.size(), padded.size());
  }
  ~FastDocument() {
    if (!spare_) slot_->busy = false;
  }
  FastDocument(const FastDocument&) = delete;
  FastDocument& operator=(const FastDocument&) = delete;

  od::document& Parsed() {
    Take(slot_->parser.iterate(view_), document_);
    return document_;
  }

 private:
  std::unique_ptr<Slot> spare_;
  Slot* slot_ = nullptr;
  simdjson::padded_string_view view_;
  od::document document_;
};

// Looks at every part of a value that no field takes, as the reference parser does.
void Validate(od::value& value, int depth) {
  if (depth > kMaxDepth) Refuse();
  od::json_type type;
  Take(value.type(), type);
  switch (type) {
    case od::json_type::object: {
      od::object object;
      Take(value.get_object(), object);
      for (auto entry : object) {
        od::field field;
        Take(std::move(entry), field);
        std::string_view key;
        Take(UnescapedKey(field), key);
        Validate(field.value(), depth + 1);
      }
      return;
    }
    case od::json_type::array: {
      od::array array;
      Take(value.get_array(), array);
      for (auto element : array) {
        od::value item;
        Take(std::move(element), item);
        Validate(item, depth + 1);
      }
      return;
    }
    case od::json_type::string: {
      std::string_view text;
      Take(value.get_string(), text);
      return;
    }
    case od::json_type::number: {
      // Whatever kind of number it is, parsing it checks its spelling, as the reference parser
      // does for every number of the text.
      od::number number;
      Take(value.get_number(), number);
      return;
    }
    case od::json_type::boolean: {
      bool flag = false;
      Take(value.get_bool(), flag);
      return;
    }
    case od::json_type::null: {
      bool null = false;
      Take(value.is_null(), null);
      if (!null) Refuse();
      return;
    }
  }
  Refuse();
}

// A raw key (the bytes after its opening quote) that is exactly `name`, with no escapes: a quote
// right after the name cannot be escaped, since no name ends in a backslash. Names are short; the
// padding after the text makes the word loads safe.
bool RawKeyIs(const char* raw, std::string_view name) {
  const std::size_t n = name.size();
  if (raw[n] != '"') return false;
  const char* a = name.data();
  if (n >= 8 && n <= 16)
    return Load64(a) == Load64(raw) && Load64(a + n - 8) == Load64(raw + n - 8);
  if (n >= 4 && n < 8) return Load32(a) == Load32(raw) && Load32(a + n - 4) == Load32(raw + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != raw[i]) return false;
  }
  return true;
}

// The on-demand parser of this simdjson release counts only the digits before the point when it
// decides whether the digits overflowed 64 bits, so "0.95000000000000000000" reads as 0.0277. A
// mantissa of twenty digits or more (which a 64-bit integer cannot always hold) is left to the
// reference parser, which reads it correctly. A shorter token cannot hold twenty digits, so the
// ordinary number is not scanned.
bool MayOverflowDigits(std::string_view token) {
  if (token.size() < 20) return false;
  int digits = 0;
  for (const char c : token) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits >= 20;
}

// Any number, as a double. The reference parser refuses an integer too large for 64 bits, which
// would make a fine double here; an integer of such a magnitude is left to it to decide.
double ReadDouble(od::value& value) {
  if (MayOverflowDigits(value.raw_json_token())) Refuse();
  double number = 0;
  Take(value.get_double(), number);
  if ((number >= 0x1p63 || number <= -0x1p63) &&
      value.raw_json_token().find_first_of(".eE") == std::string_view::npos) {
    Refuse();
  }
  // A negative zero: the reference parser reads "-0" as the integer 0 but "-0.0" as -0.0; which
  // one it is, it decides.
  if (number == 0 && std::signbit(number)) Refuse();
  return number;
}

// A string without escapes is taken straight from the text, between its quotes; one with escapes
// is unescaped by the parser.
void ReadString(od::value& value, std::string& target) {
  std::string_view token = value.raw_json_token();
  while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' ||
                            token.back() == '\t')) {
    token.remove_suffix(1);
  }
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
      token.find('\\') == std::string_view::npos) {
    od::raw_json_string raw;
    Take(value.get_raw_json_string(), raw);
    target.assign(token.data() + 1, token.size() - 2);
    return;
  }
  std::string_view text;
  Take(value.get_string(), text);
  target.assign(text);
}

template <class T>
void ReadValue(od::value& value, T& target, int depth);

template <class T>
void ReadField(od::value& value, T& field, int depth) {
  if constexpr (!kIsOptional<T>) {
    // A field that cannot be absent takes the value it is written with when empty.
    bool null = false;
    Take(value.is_null(), null);
    if (null) {
      field = T{};
      return;
    }
  }
  ReadValue(value, field, depth);
}

template <class T>
void ReadMembers(od::object& object, T& record, int depth) {
  if (depth > kMaxDepth) Refuse();
  static constexpr auto kNames = MemberNames(Members<T>{});
  constexpr std::size_t kCount = kNames.size();
  // As in the reference reader: keys mostly come in member order.
  std::size_t next = 0;
  for (auto entry : object) {
    if (entry.error() != simdjson::SUCCESS) Refuse();
    // Used in place: a copy out of the result costs more than the rest of the key's handling.
    od::field& field = entry.value_unsafe();
    const char* raw = field.key().raw();
    std::size_t found = kCount;
    for (std::size_t step = 0; step < kCount; ++step) {
      const std::size_t candidate = next + step < kCount ? next + step : next + step - kCount;
      if (RawKeyIs(raw, kNames[candidate])) {
        found = candidate;
        break;
      }
    }
    if (found == kCount) {
      // An unknown key, or a member's name written with escapes: either way the key has to be a
      // valid string, and the comparison is with its unescaped text.
      std::string_view key;
      Take(UnescapedKey(field), key);
      for (std::size_t candidate = 0; candidate < kCount; ++candidate) {
        if (key == kNames[candidate]) {
          found = candidate;
          break;
        }
      }
      if (found == kCount) {
        Validate(field.value(), depth + 1);
        continue;
      }
    }
    next = found + 1 == kCount ? 0 : found + 1;
    boost::mp11::mp_with_index<kCount>(found, [&](auto index) {
      using D = boost::mp11::mp_at_c<Members<T>, decltype(index)::value>;
      ReadField(field.value(), record.*D::pointer, depth + 1);
    });
  }
}

template <class T>
void ReadValue(od::value& value, T& target, int depth) {
  if constexpr (std::is_same_v<T, bool>) {
    Take(value.get_bool(), target);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    std::int64_t number = 0;
    Take(value.get_int64(), number);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
      Refuse();
    }
    target = static_cast<std::int32_t>(number);
  } else if constexpr (std::is_same_v<T, float>) {
    const double number = ReadDouble(value);
    if (number >= kFloatOverflow || number <= -kFloatOverflow) Refuse();
    target = static_cast<float>(number);
  } else if constexpr (std::is_same_v<T, double>) {
    target = ReadDouble(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    ReadString(value, target);
  } else if constexpr (kIsOptional<T>) {
    bool null = false;
    Take(value.is_null(), null);
    if (null) {
      target.reset();
      return;
    }
    // An absent record starts from its own defaults before the object is applied to it.
    if (!target) target.emplace();
    ReadValue(value, *target, depth);
  } else if constexpr (kIsVector<T>) {
    if (depth > kMaxDepth) Refuse();
    od::array array;
    Take(value.get_array(), array);
    target.clear();
    // Counting is a quick walk over the structure already found; growing the list as it fills
    // would move every record it holds several times over.
    std::size_t count = 0;
    Take(array.count_elements(), count);
    target.reserve(count);
    for (auto element : array) {
      if (element.error() != simdjson::SUCCESS) Refuse();
      ReadValue(element.value_unsafe(), target.emplace_back(), depth + 1);
    }
  } else if constexpr (kIsRecord<T>) {
    od::object object;
    Take(value.get_object(), object);
    ReadMembers(object, target, depth);
  } else {
    static_assert(kAlwaysFalse<T>, "this field type has no JSON form");
  }
}

}  // namespace

bool FastReaderRuns() {
  return RunsHere();
}

template <class T>
bool FastRead(std::string_view text, T& record) {
  if (!RunsHere()) return false;
  try {
    FastDocument document(text);
    od::document& parsed = document.Parsed();
    od::object root;
    Take(parsed.get_object(), root);
    ReadMembers(root, record, 0);
    // Nothing but white space may follow the root object: there is no token left.
    if (parsed.current_location().error() != simdjson::OUT_OF_BOUNDS) Refuse();
    return true;
  } catch (const Refused&) {
    return false;
  }
}

// Built here, for every record, with the instruction set this file is compiled for.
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
