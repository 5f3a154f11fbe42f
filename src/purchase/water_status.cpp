#include "purchase/water_status.hpp"

namespace rorizar {

std::string LowerCaseText(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto byte = static_cast<unsigned char>(out[i]);
    if (byte >= 'A' && byte <= 'Z') {
      out[i] = static_cast<char>(byte - 'A' + 'a');
      continue;
    }
    if (i + 1 >= out.size()) break;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    // Cyrillic capitals are U+0400..U+042F: D0 80..D0 AF in UTF-8.
    if (byte == 0xD0 && next >= 0x90 && next <= 0x9F) {
      // А..П (U+0410..U+041F) become а..п (U+0430..U+043F): D0 B0..D0 BF.
      out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    } else if (byte == 0xD0 && next >= 0xA0 && next <= 0xAF) {
      // Р..Я (U+0420..U+042F) become р..я (U+0440..U+044F): D1 80..D1 8F.
      out[i] = static_cast<char>(0xD1);
      out[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    } else if (byte == 0xD0 && next >= 0x80 && next <= 0x8F) {
      // Ѐ..Џ (U+0400..U+040F, Ё among them) become ѐ..џ (U+0450..U+045F): D1 90..D1 9F.
      out[i] = static_cast<char>(0xD1);
      out[i + 1] = static_cast<char>(next + 0x10);
      ++i;
    } else if (byte >= 0xC0) {
      // Any other multi-byte sequence: skip its continuation bytes untouched.
      while (i + 1 < out.size() && (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

bool ContainsAny(std::string_view lowered, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (lowered.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace rorizar
