#include "backend/logged_text.hpp"

#include "platform/secret_mask.hpp"

namespace rorizar {

std::string LoggedBody(std::string_view body) {
  std::string text = MaskPhoneNumbers(MaskSecrets(body));
  if (text.size() <= kLoggedBodyLimit) return text;
  std::size_t cut = kLoggedBodyLimit;
  // Never cut a UTF-8 character in two: back up to the start of the one that would be split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t rest = text.size() - cut;
  text.resize(cut);
  text += " (" + std::to_string(rest) + " more bytes)";
  return text;
}

}  // namespace rorizar
