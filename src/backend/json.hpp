#pragma once

// JSON text of the records (records.hpp), by their descriptions: one writer and one reader for
// every record.
//
// - ToJson writes compact text, members in declaration order, numbers in their shortest
//   round-trip form (2.5f is `2.5`). Absence is never written: an absent string is "", an absent
//   list [], an absent record an object of its defaults; `null` never appears.
// - FromJson reads into a record constructed with its defaults; FromJsonOverwrite reads over an
//   existing record. Either way only keys present in the text change fields, a nested object is
//   applied by the same rule, an array replaces the whole list, unknown keys are ignored and
//   `null` makes a field absent.
// - Reading is all or nothing: invalid JSON or a value of the wrong type or range throws
//   JsonError naming the key path, and the target is left as it was.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "backend/json_error.hpp"
#include "backend/json_fast_read.hpp"
#include "backend/json_list_batches.hpp"
#include "backend/json_read.hpp"
#include "backend/json_traits.hpp"
#include "backend/json_write.hpp"

namespace rorizar {

template <class T>
std::string ToJson(const T& record) {
  static_assert(json_detail::kIsRecord<T>, "ToJson writes described records");
  json_detail::JsonOutput out;
  json_detail::WriteRecord(out, record, json_detail::JsonPath{});
  return std::move(out).Take();
}

template <class T>
void FromJsonOverwrite(std::string_view text, T& target) {
  static_assert(json_detail::kIsRecord<T>, "FromJsonOverwrite reads described records");
  // Read into a copy so that a failure halfway leaves the target untouched.
  T updated = target;
  bool read = false;
  if constexpr (json_detail::kFastReadable<T>) read = json_detail::FastRead(text, updated);
  if (!read) {
    // The reference reader decides, from a fresh copy: it reads what the fast one passed on, or
    // throws the message that says why not.
    updated = target;
    const json_detail::Document document(text);
    json_detail::ReadRecord(document.Root(), updated, json_detail::JsonPath{});
  }
  target = std::move(updated);
}

template <class T>
T FromJson(std::string_view text) {
  static_assert(json_detail::kIsRecord<T>, "FromJson reads described records");
  T record{};
  if constexpr (json_detail::kFastReadable<T>) {
    if (json_detail::FastRead(text, record)) return record;
    record = T{};
  }
  const json_detail::Document document(text);
  json_detail::ReadRecord(document.Root(), record, json_detail::JsonPath{});
  return record;
}

}  // namespace rorizar

namespace rorizar {

// FromJson of a text the caller hands over and no longer needs as it is. The one-pass reader
// reads any text where it lies; a large machine list it refuses is read from the text's own buffer
// a batch at a time (json_list_batches.hpp) instead of being copied and parsed whole, and only
// then, or to say what is wrong, whole. Same record, same errors as FromJson.
template <class T>
T FromJsonInPlace(std::string& text) {
  if constexpr (std::is_same_v<T, Vodomats>) {
    T record{};
    if (json_detail::FastRead(text, record)) return record;
    record = T{};
    if (json_detail::ReadVodomatsInBatches(text, record)) return record;
    const json_detail::Document document(text);
    json_detail::ReadRecord(document.Root(), record, json_detail::JsonPath{});
    return record;
  } else {
    return FromJson<T>(text);
  }
}

}  // namespace rorizar
