#pragma once

#include <string>
#include <string_view>

namespace rorizar::devserver {

// A JSON string literal, quotes included; control characters are escaped, UTF-8 passes through.
std::string JsonQuote(std::string_view text);

// Text safe inside HTML element content and double-quoted attribute values.
std::string HtmlEscape(std::string_view text);

// The shortest text that reads back to the same number, with "." decimals ("3.5", "4").
std::string NumberText(double value);

}  // namespace rorizar::devserver
