#pragma once

// The generic writer behind ToJson (json.hpp): compact text, members in declaration order.

#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "backend/json_path.hpp"
#include "backend/json_traits.hpp"

namespace rorizar::json_detail {

// A quoted JSON string. Quotes, backslashes and control characters are escaped; valid UTF-8 is
// copied as it is, and a byte that is not part of valid UTF-8 becomes U+FFFD, so that what is
// written can always be read back.
void AppendString(std::string& out, std::string_view text);
void AppendInt32(std::string& out, std::int32_t value);
// The shortest text that reads back to the same value. Infinity and NaN have no JSON form and
// fail with the path.
void AppendFloat(std::string& out, float value, const JsonPath& path);
void AppendDouble(std::string& out, double value, const JsonPath& path);

// `"name":`, preceded by a comma unless it is the first member, built once at compile time.
template <class Descriptor, bool Leading>
struct MemberKey {
  static constexpr std::string_view kName{Descriptor::name};
  static constexpr std::size_t kSize = kName.size() + 3 + (Leading ? 1 : 0);
  static constexpr std::array<char, kSize> kText = [] {
    std::array<char, kSize> text{};
    std::size_t at = 0;
    if (Leading) text[at++] = ',';
    text[at++] = '"';
    for (char c : kName) text[at++] = c;
    text[at++] = '"';
    text[at++] = ':';
    return text;
  }();
};

template <class T>
void WriteValue(std::string& out, const T& value, const JsonPath& path);

template <class T>
void WriteRecord(std::string& out, const T& record, const JsonPath& path) {
  out += '{';
  std::size_t position = 0;
  boost::mp11::mp_for_each<Members<T>>([&](auto descriptor) {
    using D = decltype(descriptor);
    if (position++ == 0) {
      out.append(MemberKey<D, false>::kText.data(), MemberKey<D, false>::kSize);
    } else {
      out.append(MemberKey<D, true>::kText.data(), MemberKey<D, true>::kSize);
    }
    const JsonPath member{&path, D::name};
    WriteValue(out, record.*D::pointer, member);
  });
  out += '}';
}

template <class T>
void WriteValue(std::string& out, const T& value, const JsonPath& path) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    AppendInt32(out, value);
  } else if constexpr (std::is_same_v<T, float>) {
    AppendFloat(out, value, path);
  } else if constexpr (std::is_same_v<T, double>) {
    AppendDouble(out, value, path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    AppendString(out, value);
  } else if constexpr (kIsOptional<T>) {
    // Absence is never written: the reader gets the value an absent field stands for, which is
    // the empty value of its type or the defaults of its record.
    if (value) {
      WriteValue(out, *value, path);
    } else {
      WriteValue(out, typename T::value_type{}, path);
    }
  } else if constexpr (kIsVector<T>) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ',';
      const JsonPath element{&path, {}, i};
      WriteValue(out, value[i], element);
    }
    out += ']';
  } else if constexpr (kIsRecord<T>) {
    WriteRecord(out, value, path);
  } else {
    static_assert(kAlwaysFalse<T>, "this field type has no JSON form");
  }
}

}  // namespace rorizar::json_detail
