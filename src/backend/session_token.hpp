#pragma once

#include <cstddef>
#include <string_view>

namespace rorizar {

// The longest session token the client keeps. Every request carries it in a header.
inline constexpr std::size_t kMaxTokenBytes = 4096;

// Whether a token from the service can be kept and sent back: at most kMaxTokenBytes of visible
// ASCII. Any other (a line break, a control character, megabytes) would be refused by the HTTP
// client before every later request, leaving the customer stuck behind the no-network view,
// even after a restart. An empty token is usable: it stands for "signed out".
bool IsUsableToken(std::string_view token);

}  // namespace rorizar
