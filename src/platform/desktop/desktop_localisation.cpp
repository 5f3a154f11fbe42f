/*
 * Maps a locale code, passed in or taken from the environment, to a language name.
 */
#include "platform/desktop/desktop_localisation.hpp"

#include <cstdlib>

namespace rorizar {

std::string DesktopLocalisation::FromCode(const std::string& code) {
  return code.rfind("ru", 0) == 0 ? "Russian" : "English";
}

std::string DesktopLocalisation::FromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return FromCode(value);
  }
  // Reached only when all three are unset or empty; LANG=C gives English.
  return "Russian";
}

}  // namespace rorizar
