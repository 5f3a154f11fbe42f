// Arbitrary text read as every record, into a new record and over a record with every field set.
// A failed reading must leave its target as it was; a successful one must write text that reads
// back to the same record (absent fields coming back as the values they were written with), and
// reading the same text again over its own result must change nothing.

#include <boost/mp11/algorithm.hpp>
#include <boost/mp11/utility.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/json.hpp"
#include "backend/json_written_form.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_samples.hpp"

namespace {

using namespace rorizar;

[[noreturn]] void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "records_json: %s\n%s\n", what, detail.c_str());
  std::abort();
}

template <class T>
void CheckWrittenTextReadsBack(const T& record) {
  const std::string written = ToJson(record);
  T back;
  try {
    back = FromJson<T>(written);
  } catch (const JsonError& error) {
    Broken("written text does not read back", written + "\n" + error.what());
  }
  if (!(back == WrittenForm(record))) Broken("written text reads back different", written);
  if (ToJson(back) != written) Broken("written text changes on a second trip", written);
}

template <class T>
void Check(std::string_view text) {
  try {
    const T record = FromJson<T>(text);
    CheckWrittenTextReadsBack(record);
    T again = record;
    FromJsonOverwrite(text, again);
    if (!(again == record)) Broken("reading a text over its own result changed it", ToJson(again));
  } catch (const JsonError&) {
    // Refusing the text is a fine outcome; what it leaves behind is checked below.
  }

  T target = samples::Filled<T>(1);
  const T before = target;
  try {
    FromJsonOverwrite(text, target);
    CheckWrittenTextReadsBack(target);
  } catch (const JsonError& error) {
    if (!(target == before)) Broken("a failed reading changed its target", error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boost::mp11::mp_for_each<
      boost::mp11::mp_transform<boost::mp11::mp_identity, samples::JsonRecords>>(
      [&](auto type) { Check<typename decltype(type)::type>(text); });
  return 0;
}
