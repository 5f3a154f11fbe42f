// Arbitrary text into the invariant number parsers, and the parsed values back out as text: no
// crash, and every default text reads back to the very same number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_text.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)rorizar::ParseInt32(text);

  if (const std::optional<float> f = rorizar::ParseFloat(text)) {
    Check(std::isfinite(*f));
    const std::optional<float> back = rorizar::ParseFloat(rorizar::FloatText(*f));
    Check(back.has_value() && *back == *f);
    (void)rorizar::RoundedText(*f);
    if (std::fabs(*f) < 1e7f) {
      const std::optional<double> fixed = rorizar::ParseDouble(rorizar::FixedText(*f, 2));
      Check(fixed.has_value() && std::fabs(*fixed - *f) <= 0.005 + 1e-7 * std::fabs(*f));
    }
  }
  if (const std::optional<double> d = rorizar::ParseDouble(text)) {
    Check(std::isfinite(*d));
    const std::optional<double> back = rorizar::ParseDouble(rorizar::DoubleText(*d));
    Check(back.has_value() && *back == *d);
    (void)rorizar::GeneralText(*d, 7);
    if (std::fabs(*d) < 1e12) {
      // Two decimals are within half a cent of the value, whatever the value.
      const std::optional<double> fixed = rorizar::ParseDouble(rorizar::FixedText(*d, 2));
      Check(fixed.has_value() && std::fabs(*fixed - *d) <= 0.005 + 1e-9 * std::fabs(*d) + 1e-12);
    }
  }

  // The raw bytes as a double too, so special and extreme values reach the printers.
  if (size >= sizeof(double)) {
    double raw;
    __builtin_memcpy(&raw, data, sizeof raw);
    const std::string shown = rorizar::DoubleText(raw);
    if (std::isfinite(raw)) {
      const std::optional<double> back = rorizar::ParseDouble(shown);
      Check(back.has_value() && *back == raw);
    }
    (void)rorizar::FixedText(raw, static_cast<int>(data[0] % 8));
    (void)rorizar::GeneralText(raw, 1 + data[1] % 17);
  }
  return 0;
}
