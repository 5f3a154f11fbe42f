#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rorizar {

// The most of any reply or request body a log line carries: enough to see what came, while a
// reply of many megabytes (and every resend of it) leaves the log its usual size.
inline constexpr std::size_t kLoggedBodyLimit = 4096;

// A body as the log may hold it: secrets and phone numbers masked first (so a cut never leaves
// half a token in the clear), then at most kLoggedBodyLimit bytes, cut on a character boundary
// and followed by "(N more bytes)". Of a large body only the head is masked; N then counts the
// rest beyond the head as received.
std::string LoggedBody(std::string_view body);

}  // namespace rorizar
