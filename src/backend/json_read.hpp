#pragma once

// The generic reader behind FromJson and FromJsonOverwrite (json.hpp). A value present in the
// text replaces the field; a nested object is applied to the nested record member by member; an
// array replaces the whole list, each element read into a freshly constructed record.

#include <simdjson.h>

#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "backend/json_path.hpp"
#include "backend/json_traits.hpp"

namespace rorizar::json_detail {

// A parsed text. Each thread reuses one parser for speed; the view stays valid while this object
// lives. Throws JsonError when the text is not JSON (also when it nests deeper than the parser
// allows or is too large for it).
class Document {
 public:
  explicit Document(std::string_view text);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  simdjson::dom::element Root() const { return root_; }

 private:
  simdjson::dom::parser* parser_ = nullptr;
  std::unique_ptr<simdjson::dom::parser> own_;
  simdjson::dom::element root_;
};

// Scalar readers: each checks the JSON type and range, and fails with the path otherwise.
bool ReadBool(simdjson::dom::element value, const JsonPath& path);
std::int32_t ReadInt32(simdjson::dom::element value, const JsonPath& path);
float ReadFloat(simdjson::dom::element value, const JsonPath& path);
double ReadDouble(simdjson::dom::element value, const JsonPath& path);
std::string_view ReadString(simdjson::dom::element value, const JsonPath& path);
simdjson::dom::object ReadObject(simdjson::dom::element value, const JsonPath& path);
simdjson::dom::array ReadArray(simdjson::dom::element value, const JsonPath& path);

template <class T>
void ReadValue(simdjson::dom::element value, T& target, const JsonPath& path);

template <class T>
void ReadField(simdjson::dom::element value, T& field, const JsonPath& path) {
  if constexpr (!kIsOptional<T>) {
    // A field that cannot be absent takes the value it is written with when empty.
    if (value.is_null()) {
      field = T{};
      return;
    }
  }
  ReadValue(value, field, path);
}

template <template <class...> class L, class... D>
constexpr std::array<std::string_view, sizeof...(D)> MemberNames(L<D...>) {
  return {std::string_view(D::name)...};
}

inline std::uint64_t Load64(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline std::uint32_t Load32(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Every key of every object is compared with member names, so this is on the hottest path of
// reading. Names are short: two overlapping word loads cover a name of 4 to 16 characters without
// a call to memcmp and without reading outside either text.
inline bool SameKey(std::string_view name, std::string_view key) {
  const std::size_t n = name.size();
  if (key.size() != n) return false;
  const char* a = name.data();
  const char* b = key.data();
  if (n >= 8 && n <= 16) return Load64(a) == Load64(b) && Load64(a + n - 8) == Load64(b + n - 8);
  if (n >= 4 && n < 8) return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

template <class T>
void ReadRecord(simdjson::dom::element value, T& record, const JsonPath& path) {
  static constexpr auto kNames = MemberNames(Members<T>{});
  constexpr std::size_t kCount = kNames.size();
  // Replies usually list the keys in member order, so the search starts after the member found
  // last and mostly succeeds at once.
  std::size_t next = 0;
  for (const simdjson::dom::key_value_pair entry : ReadObject(value, path)) {
    std::size_t found = kCount;
    for (std::size_t step = 0; step < kCount; ++step) {
      const std::size_t candidate = next + step < kCount ? next + step : next + step - kCount;
      if (SameKey(kNames[candidate], entry.key)) {
        found = candidate;
        break;
      }
    }
    if (found == kCount) continue;  // a key that names no member is ignored
    next = found + 1 == kCount ? 0 : found + 1;
    const JsonPath memberPath{&path, kNames[found]};
    boost::mp11::mp_with_index<kCount>(found, [&](auto index) {
      using D = boost::mp11::mp_at_c<Members<T>, decltype(index)::value>;
      ReadField(entry.value, record.*D::pointer, memberPath);
    });
  }
}

template <class T>
void ReadValue(simdjson::dom::element value, T& target, const JsonPath& path) {
  if constexpr (std::is_same_v<T, bool>) {
    target = ReadBool(value, path);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    target = ReadInt32(value, path);
  } else if constexpr (std::is_same_v<T, float>) {
    target = ReadFloat(value, path);
  } else if constexpr (std::is_same_v<T, double>) {
    target = ReadDouble(value, path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    target.assign(ReadString(value, path));
  } else if constexpr (kIsOptional<T>) {
    if (value.is_null()) {
      target.reset();
      return;
    }
    // An absent record starts from its own defaults before the object is applied to it.
    if (!target) target.emplace();
    ReadValue(value, *target, path);
  } else if constexpr (kIsVector<T>) {
    const simdjson::dom::array array = ReadArray(value, path);
    target.clear();
    target.reserve(array.size());
    std::size_t index = 0;
    for (simdjson::dom::element element : array) {
      const JsonPath elementPath{&path, {}, index++};
      ReadValue(element, target.emplace_back(), elementPath);
    }
  } else if constexpr (kIsRecord<T>) {
    ReadRecord(value, target, path);
  } else {
    static_assert(kAlwaysFalse<T>, "this field type has no JSON form");
  }
}

}  // namespace rorizar::json_detail
