// The one-pass reader against the reference reader on arbitrary text: whatever the one-pass reader
// takes, the reference reader must take too and read to the same record, over a fresh record and
// over one with every field set. What FromJson hands back is then the reference reader's outcome
// in every case, its error messages included.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backend/json.hpp"
#include "backend/json_fast_read.hpp"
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
  T fast = start;
  if (!json_detail::FastRead(text, fast)) return;
  const std::optional<std::string> reference = Reference(text, start);
  if (!reference) Broken("the one-pass reader took a text the reference reader refuses", text, "");
  if (ToJson(fast) != *reference)
    Broken("the two readers read different records", text, *reference);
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
