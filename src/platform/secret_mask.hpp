#pragma once

#include <string>
#include <string_view>

namespace rorizar {

// The text with every secret a diagnostic line could carry replaced by "***": the value of each
// `access_token` JSON key (also inside JSON that is itself carried as a JSON string) and the
// value of each token header line ("Token: ...", any case, at the start of a line). Empty
// values are kept: they reveal nothing and tell a signed-out session apart.
std::string MaskSecrets(std::string_view text);

}  // namespace rorizar
