/*
 * Finds an address's scheme with one scan, SchemeLength, which the public functions share; its 0
 * for "no scheme" becomes an empty string in AddressScheme and false in both checks.
 */
#include "platform/web_address.hpp"

namespace rorizar {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", ended by ":". Returns its length,
// 0 when the address does not begin with one.
std::size_t SchemeLength(std::string_view address) {
  if (address.empty() || !IsLetter(address[0])) return 0;
  for (std::size_t i = 1; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') return i;
    const bool allowed = IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return 0;
  }
  // No ":" was met, so a bare word such as "https" has no scheme.
  return 0;
}

}  // namespace

std::string AddressScheme(std::string_view address) {
  std::string scheme(address.substr(0, SchemeLength(address)));
  for (char& c : scheme) c = Lower(c);
  return scheme;
}

bool HasScheme(std::string_view address, std::initializer_list<std::string_view> schemes) {
  const std::string scheme = AddressScheme(address);
  // Without this, an empty entry in `schemes` would match an address that has no scheme.
  if (scheme.empty()) return false;
  for (std::string_view s : schemes) {
    if (scheme == s) return true;
  }
  return false;
}

std::string WithLowerCaseScheme(std::string_view address) {
  std::string out(address);
  const std::size_t length = SchemeLength(address);
  for (std::size_t i = 0; i < length; ++i) out[i] = Lower(out[i]);
  return out;
}

bool IsWebAddress(std::string_view url) {
  if (!HasScheme(url, {"http", "https"})) return false;
  const std::string_view rest = url.substr(SchemeLength(url) + 1);
  return rest.size() > 2 && rest.substr(0, 2) == "//";
}

}  // namespace rorizar
