// Arbitrary text as an automation script: it is read whole or refused with a message naming the
// line, never a crash; and a script that reads is read the same again (its text decides it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto script = rorizar::ParseScript("fuzz.script", text, error);
  if (!script) {
    Check(!error.empty());
    Check(error.find("fuzz.script") != std::string::npos);
    return 0;
  }
  std::string again;
  const auto second = rorizar::ParseScript("fuzz.script", text, again);
  Check(second.has_value());
  Check(second->steps.size() == script->steps.size());
  return 0;
}
