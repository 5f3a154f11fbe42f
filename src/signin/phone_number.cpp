/*
 * Collects the digits of a typed phone in one pass, then judges the first digit before the count,
 * so a wrong beginning is reported while the number is still short.
 */
#include "signin/phone_number.hpp"

namespace rorizar {
namespace {

constexpr std::size_t kDigits = 11;

bool IsGroupMark(char c) {
  return c == ' ' || c == '-' || c == '(' || c == ')';
}

}  // namespace

PhoneCheck CheckPhone(std::string_view typed) {
  std::string digits;
  bool plus = false;
  for (const char c : typed) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == '+' && digits.empty() && !plus) {
      plus = true;
    } else if (!IsGroupMark(c)) {
      return {PhoneProblem::NotServed, {}};
    }
  }
  if (!digits.empty() && digits[0] != '7' && digits[0] != '8') return {PhoneProblem::NotServed, {}};
  if (digits.size() < kDigits) return {PhoneProblem::Incomplete, {}};
  if (digits.size() > kDigits) return {PhoneProblem::NotServed, {}};
  // Both "89001234567" and "+7 900 123-45-67" end up as "+79001234567".
  digits[0] = '7';
  return {PhoneProblem::None, "+" + digits};
}

}  // namespace rorizar
