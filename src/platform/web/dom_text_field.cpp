/*
 * Keeps a page <input> in step with the focused field, in both directions. Update compares the
 * field with what was last shown and either shows the <input> anew, sets its text or hides it.
 * Changed goes the other way, replaying the page's new value as key strokes, and value_ is the
 * shared record of the <input>'s text that both compare against.
 */
#include "platform/web/dom_text_field.hpp"

#include "platform/ui/view.hpp"
#include "platform/ui/visual_tree.hpp"

extern "C" {
// js/library_text_field.js. `kind`: 0 text, 1 digits (a one-time code), 2 phone, 3 e-mail,
// 4 a whole number, 5 a decimal number.
void rorizar_text_field_show(float x, float y, float w, float h, int kind, const char* value,
                             float fontSize, int limit);
void rorizar_text_field_set(const char* value);
void rorizar_text_field_hide();
}

namespace rorizar {

namespace {

int KindOf(InputContent content) {
  switch (content) {
    case InputContent::Digits:
      return 1;
    case InputContent::Phone:
      return 2;
    case InputContent::Email:
      return 3;
    case InputContent::Number:
      return 4;
    case InputContent::Decimal:
      return 5;
    case InputContent::Standard:
      break;
  }
  return 0;
}

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masked with 0xC0 is 0x80, whereas a lead
// byte such as 0xC3 gives 0xC0.
bool Continues(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

}  // namespace

// Keeps the common start and retypes everything after it: "12345" to "1239" gives 2 backspaces and
// "9". Turning "é" (C3 A9) into "è" (C3 A8) matches one byte, steps back to 0, and gives 1
// backspace and the whole "è".
DomTextField::Steps DomTextField::StepsBetween(const std::string& from, const std::string& to) {
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  // Back to the start of the character the two differ in.
  while (common > 0 && common < from.size() && Continues(static_cast<unsigned char>(from[common])))
    --common;
  while (common > 0 && common < to.size() && Continues(static_cast<unsigned char>(to[common])))
    --common;
  Steps steps;
  for (std::size_t i = common; i < from.size(); ++i) {
    if (!Continues(static_cast<unsigned char>(from[i]))) ++steps.backspaces;
  }
  steps.typed = to.substr(common);
  return steps;
}

void DomTextField::Update(float scale) {
  const TextInput* field = input_.Focused();
  if (field == nullptr) {
    if (shown_ != nullptr) rorizar_text_field_hide();
    shown_ = nullptr;
    return;
  }
  const Rect r = field->view().RectInRoot();
  // Layout y runs upward and page y downward, so the top edge is measured from kLayoutHeight: y
  // 100 with height 40 lands at kLayoutHeight - 140 before scaling.
  const Rect placed{r.x * scale, (kLayoutHeight - (r.y + r.height)) * scale, r.width * scale,
                    r.height * scale};
  if (field != shown_ || !(placed == placed_) || field->fontSize != fontSize_) {
    shown_ = field;
    placed_ = placed;
    fontSize_ = field->fontSize;
    value_ = field->text();
    rorizar_text_field_show(placed.x, placed.y, placed.width, placed.height, KindOf(field->content),
                            value_.c_str(), field->fontSize * scale, field->characterLimit);
    return;
  }
  if (field->text() != value_) {
    value_ = field->text();
    rorizar_text_field_set(value_.c_str());
  }
}

void DomTextField::Changed(const std::string& value) {
  if (input_.Focused() == nullptr) return;
  const Steps steps = StepsBetween(value_, value);
  // The deletions are counted from the end of the text, so the caret has to be there first.
  input_.Edit(EditKey::End);
  for (std::size_t i = 0; i < steps.backspaces; ++i) input_.Edit(EditKey::Backspace);
  if (!steps.typed.empty()) input_.Text(steps.typed);
  // The field's rules may refuse part of it; the next Update writes back what it took.
  value_ = value;
}

void DomTextField::Submitted() {
  if (input_.Focused() != nullptr) input_.Edit(EditKey::Enter);
}

}  // namespace rorizar
