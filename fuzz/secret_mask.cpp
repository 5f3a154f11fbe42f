// Arbitrary text into the secret masking: it must never crash, and a token value of any content,
// written the way a JSON encoder writes it (once, or twice for JSON carried in a JSON string) or
// as a header line, must come out as exactly the mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/secret_mask.hpp"

namespace {

std::string JsonEscaped(std::string_view value) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)rorizar::MaskSecrets(text);

  // Phone masking only ever turns digits into "*": the text keeps its length and every other
  // byte, so a masked log line still reads as the line it was.
  const std::string phones = rorizar::MaskPhoneNumbers(text);
  Check(phones.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    Check(phones[i] == text[i] || (phones[i] == '*' && text[i] >= '0' && text[i] <= '9'));
  }
  // A phone number in a reply comes out with its last two digits only.
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() >= 10 && digits.size() <= 15) {
    const std::string masked = rorizar::MaskPhoneNumbers("{\"phone\":\"" + digits + "\"}");
    Check(masked == "{\"phone\":\"" + std::string(digits.size() - 2, '*') +
                        digits.substr(digits.size() - 2) + "\"}");
  }
  if (text.empty()) return 0;

  const std::string once = JsonEscaped(text);
  Check(rorizar::MaskSecrets("{\"access_token\":\"" + once + "\",\"n\":1}") ==
        "{\"access_token\":\"***\",\"n\":1}");
  const std::string inner = "{\"access_token\":\"" + once + "\"}";
  Check(rorizar::MaskSecrets("{\"body\":\"" + JsonEscaped(inner) + "\"}") ==
        "{\"body\":\"{\\\"access_token\\\":\\\"***\\\"}\"}");

  // A header value is one line; leading blanks belong to the separator.
  const std::size_t start = text.find_first_not_of(" \t");
  if (start != std::string_view::npos && text.find_first_of("\r\n") == std::string_view::npos) {
    Check(rorizar::MaskSecrets("Token: " + std::string(text)) ==
          "Token: " + std::string(text.substr(0, start)) + "***");
  }
  return 0;
}
