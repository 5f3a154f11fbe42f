#pragma once

#include <string>
#include <string_view>

namespace rorizar {

// The service signs customers in by numbers of one country: eleven digits beginning with 7, where
// a leading 8 is the same number dialled at home. Two ways of writing one number must reach the
// service as one number, or the customer ends up with two accounts.
enum class PhoneProblem {
  None,
  // Fewer than eleven digits, or none: the customer has not finished typing it.
  Incomplete,
  // Not a number of this service's country: another first digit, more digits, other characters.
  NotServed,
};

struct PhoneCheck {
  PhoneProblem problem = PhoneProblem::None;
  // "+7" and ten digits when the number is accepted; empty otherwise.
  std::string normalised;
};

// Reads a typed number; the marks a person writes between groups (" ", "-", "(", ")", a leading
// "+") are skipped.
PhoneCheck CheckPhone(std::string_view typed);

}  // namespace rorizar
