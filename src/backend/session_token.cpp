/*
 * Checks the length first, then that each byte lies in 0x21..0x7e, so a space fails.
 */
#include "backend/session_token.hpp"

#include <algorithm>

namespace rorizar {

bool IsUsableToken(std::string_view token) {
  return token.size() <= kMaxTokenBytes &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

}  // namespace rorizar
