#pragma once

#include <string>

namespace rorizar {

// Appends the UTF-8 bytes of the code point `code` (at most U+10FFFF, not a surrogate) to `out`.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace rorizar
