/*
 * Edits a field's text by whole UTF-8 characters, while the string itself is indexed in bytes. The
 * helpers find character starts by skipping continuation bytes, those of the form 10xxxxxx. Each
 * edit builds a changed copy and hands it to SetText, which compares it with the old text and
 * raises the change event; editing text_ in place would defeat that comparison.
 */
#include "platform/ui/text_input.hpp"

namespace rorizar {

std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// For "aéb", whose é takes bytes 1 and 2, index 2 gives 3, and index 3 or more gives 4, the size.
std::size_t Utf8Offset(const std::string& text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == index) return i;
      ++seen;
    }
  }
  return text.size();
}

std::vector<std::string> Utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // At least one byte is taken, so the loop advances even if the text starts with a continuation
    // byte.
    std::size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) {
      ++len;
    }
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

bool TextInput::Accepts(const std::string& character) const {
  if (!interactable || !ActiveAndEnabled() || character.empty()) return false;
  if (content == InputContent::Digits || content == InputContent::Phone) {
    for (char c : character) {
      if (c < '0' || c > '9') return false;
    }
  }
  // Tested before the insertion: with a limit of 3, a field of 2 characters takes one more and a
  // field of 3 refuses.
  return characterLimit <= 0 || Utf8Length(text_) < static_cast<std::size_t>(characterLimit);
}

bool TextInput::InsertCharacter(std::size_t at, const std::string& character) {
  if (!Accepts(character)) return false;
  std::string value = text_;
  value.insert(Utf8Offset(value, at), character);
  SetText(std::move(value));
  return true;
}

bool TextInput::DeleteCharacter(std::size_t at) {
  if (!interactable || !ActiveAndEnabled()) return false;
  const std::size_t begin = Utf8Offset(text_, at);
  if (begin >= text_.size()) return false;
  std::size_t end = begin + 1;
  while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
  std::string value = text_;
  value.erase(begin, end - begin);
  SetText(std::move(value));
  return true;
}

bool TextInput::TypeCharacter(const std::string& character) {
  // Typing is an insertion at the end; past the last character is the end.
  return InsertCharacter(std::string::npos, character);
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
