#pragma once

// The generic writer behind ToJson (json.hpp): compact text, members in declaration order.

#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "backend/json_path.hpp"
#include "backend/json_traits.hpp"

namespace rorizar::json_detail {

// The text being written. Each piece asks for room for the most it can need and then writes
// straight into it, so the per-character work has no size checks and no calls.
class JsonOutput {
 public:
  char* Room(std::size_t count) {
    if (count > text_.size() - used_) Grow(count);
    return text_.data() + used_;
  }
  void Advance(std::size_t count) { used_ += count; }
  std::size_t Size() const { return used_; }
  // Room for `count` more characters from now on, in one allocation.
  void Reserve(std::size_t count) {
    if (count > text_.size() - used_) Grow(count);
  }
  void Put(char c) {
    *Room(1) = c;
    ++used_;
  }
  void Put(const char* data, std::size_t count) {
    std::memcpy(Room(count), data, count);
    used_ += count;
  }
  std::string Take() && {
    text_.resize(used_);
    return std::move(text_);
  }

 private:
  void Grow(std::size_t count);

  std::string text_;
  std::size_t used_ = 0;
};

// A quoted JSON string. Quotes, backslashes and control characters are escaped; valid UTF-8 is
// copied as it is, and a byte that is not part of valid UTF-8 becomes U+FFFD, so that what is
// written can always be read back.
void AppendString(JsonOutput& out, std::string_view text);
void AppendInt32(JsonOutput& out, std::int32_t value);
// The shortest text that reads back to the same value. Infinity and NaN have no JSON form and
// fail with the path.
void AppendFloat(JsonOutput& out, float value, const JsonPath& path);
void AppendDouble(JsonOutput& out, double value, const JsonPath& path);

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
void WriteValue(JsonOutput& out, const T& value, const JsonPath& path);

template <class T>
void WriteRecord(JsonOutput& out, const T& record, const JsonPath& path) {
  out.Put('{');
  std::size_t position = 0;
  boost::mp11::mp_for_each<Members<T>>([&](auto descriptor) {
    using D = decltype(descriptor);
    if (position++ == 0) {
      out.Put(MemberKey<D, false>::kText.data(), MemberKey<D, false>::kSize);
    } else {
      out.Put(MemberKey<D, true>::kText.data(), MemberKey<D, true>::kSize);
    }
    const JsonPath member{&path, D::name};
    WriteValue(out, record.*D::pointer, member);
  });
  out.Put('}');
}

template <class T>
void WriteValue(JsonOutput& out, const T& value, const JsonPath& path) {
  if constexpr (std::is_same_v<T, bool>) {
    if (value) {
      out.Put("true", 4);
    } else {
      out.Put("false", 5);
    }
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
    out.Put('[');
    // Once the first elements are written, their size foretells the rest: one allocation then
    // replaces a chain of doublings, each of which would copy the text and touch fresh pages.
    constexpr std::size_t kSampled = 16;
    const std::size_t start = out.Size();
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out.Put(',');
      if (i == kSampled) {
        const std::size_t perElement = (out.Size() - start) / kSampled + 1;
        out.Reserve((value.size() - kSampled) * perElement / 8 * 9);
      }
      const JsonPath element{&path, {}, i};
      WriteValue(out, value[i], element);
    }
    out.Put(']');
  } else if constexpr (kIsRecord<T>) {
    WriteRecord(out, value, path);
  } else {
    static_assert(kAlwaysFalse<T>, "this field type has no JSON form");
  }
}

}  // namespace rorizar::json_detail
