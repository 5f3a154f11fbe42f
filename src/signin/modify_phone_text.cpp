#include "signin/modify_phone_text.hpp"

#include <vector>

#include "backend/store_keys.hpp"
#include "platform/key_value_store.hpp"
#include "platform/platform.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {
namespace {

void InsertAt(std::vector<std::string>& s, std::size_t position, std::string_view marks) {
  // Every threshold below keeps the position inside the text; a clamp keeps a broken threshold
  // from ever writing outside it.
  if (position > s.size()) position = s.size();
  std::vector<std::string> inserted;
  for (char c : marks) inserted.emplace_back(1, c);
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(position), inserted.begin(), inserted.end());
}

bool StartsWith(const std::vector<std::string>& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (s[i] != std::string(1, prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string FormatPhoneText(std::string_view typed) {
  // Whole UTF-8 characters, so insertions never split one.
  std::vector<std::string> s = Utf8Characters(std::string(typed));
  // The thresholds test the length as typed, while the positions are offsets in the text as it
  // grows: each mark inserted earlier moves the later ones along.
  const std::size_t length = s.size();
  if (length >= 2 && (s[0] == "7" || s[0] == "8")) {
    InsertAt(s, 1, " (");
    if (length >= 5) InsertAt(s, 6, ") ");
    if (length >= 8) InsertAt(s, 11, "-");
    if (length >= 10) InsertAt(s, 14, "-");
  }
  if (s.size() >= 4 && StartsWith(s, "380")) {
    InsertAt(s, 3, " (");
    if (length >= 7) InsertAt(s, 8, ") ");
    if (length >= 10) InsertAt(s, 13, "-");
    if (length >= 12) InsertAt(s, 16, "-");
  }
  std::string out;
  for (const std::string& c : s) out += c;
  return out;
}

void ModifyPhoneText::ChangeText() {
  TextInput* field = input.Get();
  if (field == nullptr) return;
  const std::string shown = FormatPhoneText(field->text());
  if (Label* label = output.Get()) label->text = shown;
  if (Utf8Length(shown) >= kShownFrom)
    platform().store.SetString(StoreKey::kPhoneToShow, "+ " + shown);
}

}  // namespace rorizar
