#pragma once

#include <string>
#include <string_view>

namespace rorizar {

// `text` in lower case, as the device's culture lowers Russian and Latin text: the Latin and
// Cyrillic capitals (Ё included) and the Latin-1 ones. Every other character, and any byte that is
// not part of a whole UTF-8 sequence, is kept as it is.
std::string LowerCaseText(std::string_view text);

}  // namespace rorizar
