#pragma once

#include <string_view>

namespace rorizar::devserver {

// One line on stderr with the time of day. Lines come from every request thread; each is written
// whole. Callers never pass a token, a card number or a form address: the only secret that may
// appear is the SMS code, whose log line takes the place of the SMS itself.
void LogLine(std::string_view line);

}  // namespace rorizar::devserver
