#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rorizar {

// Numbers as a customer types them, which are not machine text: blanks around the number are
// forgiven, but signs, exponents, grouping and digits of other scripts are not read, because a
// text that is read differently from how the customer meant it would order the wrong amount.

// A whole count in ASCII digits ("5", " 5 ", "007"); anything else, a fraction included, is
// no count at all rather than its digits run together.
std::optional<std::int32_t> ParseTypedCount(std::string_view text);

// An amount with "." or "," as its decimal mark ("7,5", "7.5", "7", ".5").
std::optional<float> ParseTypedAmount(std::string_view text);

}  // namespace rorizar
