// The reader on arbitrary text, over a fresh record and over one with every field set: a refused
// text leaves the record exactly as it was; a taken one gives what the reader gives over a copy,
// and the record it gives is written out and read back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backend/json.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_samples.hpp"

namespace {

using namespace rorizar;

[[noreturn]] void Broken(const char* what, std::string_view text, const std::string& detail) {
  std::fprintf(stderr, "json_readers: %s\ntext: %.*s\n%s\n", what, static_cast<int>(text.size()),
               text.data(), detail.c_str());
  std::abort();
}

template <class T>
std::optional<std::string> Reference(std::string_view text, T record) {
  try {
    const json_detail::Document document(text);
    json_detail::ReadRecord(document.Root(), record, json_detail::JsonPath{});
    return ToJson(record);
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

template <class T>
void Check(std::string_view text, const T& start) {
  T target = start;
  const std::string before = ToJson(start);
  try {
    FromJsonOverwrite(text, target);
  } catch (const JsonError&) {
    if (ToJson(target) != before) Broken("a refused text changed the record", text, before);
    if (Reference(text, start)) Broken("a text refused once was taken over a copy", text, "");
    return;
  }
  const std::optional<std::string> reference = Reference(text, start);
  if (!reference) Broken("a taken text was refused over a copy", text, "");
  const std::string written = ToJson(target);
  if (written != *reference) Broken("two readings of one text differ", text, *reference);
  T again{};
  FromJsonOverwrite(written, again);
  if (ToJson(again) != written) Broken("a written record does not read back", written, "");
}

template <class T>
void CheckBoth(std::string_view text) {
  Check(text, T{});
  Check(text, samples::Filled<T>(2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckBoth<Vodomats>(text);
  CheckBoth<UserInfo>(text);
  CheckBoth<BuyResp>(text);
  CheckBoth<Stocks>(text);
  CheckBoth<Orders>(text);
  return 0;
}
