#pragma once

#include <boost/describe/enum.hpp>
#include <string>
#include <vector>

#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

// Number and Decimal take every character, as Standard does, since the screen reading the text
// says what is wrong with it; they only ask a phone for its number pad instead of the letters.
enum class InputContent { Standard, Digits, Phone, Email, Number, Decimal };
BOOST_DESCRIBE_ENUM(InputContent, Standard, Digits, Phone, Email, Number, Decimal)

// A text field. Setting its text raises the change event only when the text really changes, the
// way typing does; typing is refused while the field is disabled.
class TextInput final : public Component {
  RORIZAR_COMPONENT(TextInput)
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    onValueChanged.Emit(text_);
  }
  void SetTextWithoutNotify(std::string value) { text_ = std::move(value); }

  // One typed character (UTF-8). Returns false when the field refuses it.
  bool TypeCharacter(const std::string& character);
  bool Backspace();
  // Editing at a caret, as a keyboard does: `at` counts characters from the start (past the end:
  // at the end). The same rules as TypeCharacter apply; each edit is one change event.
  bool InsertCharacter(std::size_t at, const std::string& character);
  bool DeleteCharacter(std::size_t at);
  void EndEdit() { onEndEdit.Emit(text_); }

  bool interactable = true;
  std::string placeholder;
  // What a screen reader names the field by, where neither a placeholder nor a caption does.
  std::string label;
  InputContent content = InputContent::Standard;
  int characterLimit = 0;  // 0: no limit (in characters, not bytes)
  Color textColor = Color::Rgba(0, 33, 74);
  float fontSize = 18;

  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onEndEdit;

 private:
  bool Accepts(const std::string& character) const;

  std::string text_;
};

// Number of UTF-8 characters in `text`.
std::size_t Utf8Length(const std::string& text);
// The byte offset where character `index` of `text` starts; the text's size past its end.
std::size_t Utf8Offset(const std::string& text, std::size_t index);
// `text` cut into its characters, each one whole UTF-8 sequence, as a keyboard delivers them.
std::vector<std::string> Utf8Characters(const std::string& text);

}  // namespace rorizar
