#include "platform/ui/text_input.hpp"

namespace rorizar {

std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool TextInput::TypeCharacter(const std::string& character) {
  if (!interactable || !ActiveAndEnabled() || character.empty()) return false;
  if (content == InputContent::Digits || content == InputContent::Phone) {
    for (char c : character) {
      if (c < '0' || c > '9') return false;
    }
  }
  if (characterLimit > 0 && Utf8Length(text_) >= static_cast<std::size_t>(characterLimit)) {
    return false;
  }
  SetText(text_ + character);
  return true;
}

bool TextInput::Backspace() {
  if (!interactable || !ActiveAndEnabled() || text_.empty()) return false;
  std::string value = text_;
  // Remove one whole UTF-8 character, not one byte.
  std::size_t cut = value.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  value.erase(cut);
  SetText(std::move(value));
  return true;
}

}  // namespace rorizar
