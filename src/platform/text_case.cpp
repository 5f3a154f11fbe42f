#include "platform/text_case.hpp"

#include "platform/utf8.hpp"

namespace rorizar {
namespace {

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // Latin-1 capitals, except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А … Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ … Џ, Ё among them
  return c;
}

}  // namespace

std::string LowerCaseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    if (lead >= 0x80 && lead < 0xC0) length = 1;  // a stray continuation byte is copied
    bool whole = true;
    if (i + length > text.size()) {
      length = text.size() - i;  // cut short by the end of the text
      whole = false;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (length == 1 || !whole) {
      // Bytes that are no character of their own pass through untouched.
      out.append(text.substr(i, length == 1 ? 1 : length));
      if (length == 1 && lead < 0x80) out.back() = static_cast<char>(Lower(lead));
    } else {
      AppendUtf8(out, Lower(c));
    }
    i += length;
  }
  return out;
}

}  // namespace rorizar
