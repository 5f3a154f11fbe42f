/*
 * Reads hand-typed numbers in two steps: the blanks are trimmed and each remaining character is
 * checked here, then the text that passes goes to the ParseInt32 or ParseFloat helper, whose
 * answer is returned unchanged.
 */
#include "platform/typed_number.hpp"

#include <string>

#include "platform/number_text.hpp"

namespace rorizar {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int32_t> ParseTypedCount(std::string_view text) {
  const std::string_view body = Trimmed(text);
  if (body.empty()) return std::nullopt;
  for (char c : body) {
    if (!IsDigit(c)) return std::nullopt;
  }
  return ParseInt32(body);
}

std::optional<float> ParseTypedAmount(std::string_view text) {
  const std::string_view body = Trimmed(text);
  std::string invariant;
  invariant.reserve(body.size());
  bool digits = false;
  bool mark = false;
  for (char c : body) {
    if (IsDigit(c)) {
      digits = true;
      invariant.push_back(c);
    } else if ((c == '.' || c == ',') && !mark) {
      mark = true;
      // Either mark is written as a point, so " 7,5 " reaches ParseFloat as "7.5"; a second mark
      // of either kind fails the branch above, which refuses "1,234.5".
      invariant.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  // Catches blank text and a lone "." or ",".
  if (!digits) return std::nullopt;
  return ParseFloat(invariant);
}

}  // namespace rorizar
