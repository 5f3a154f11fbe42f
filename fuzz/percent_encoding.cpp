// Arbitrary bytes through the query and path escaping: only unreserved characters and %XX
// triplets come out, unreserved bytes pass unchanged, and decoding gives back the input exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/percent_encoding.hpp"

namespace {

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case digits are not what the encoder writes
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const std::string encoded = rorizar::PercentEncode(value);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      Check(i + 2 < encoded.size());
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      Check(high >= 0 && low >= 0);
      const char byte = static_cast<char>(high * 16 + low);
      Check(!Unreserved(byte));  // an unreserved byte is never escaped
      decoded += byte;
      i += 2;
    } else {
      Check(Unreserved(c));
      decoded += c;
    }
  }
  Check(decoded == value);
  return 0;
}
