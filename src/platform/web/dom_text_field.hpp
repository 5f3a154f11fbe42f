#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/geometry.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// The focused text field's real <input> on the page, placed over the field each frame, so that
// the phone's own keyboard, paste, autofill and input methods work. What the customer enters
// there flows back into the field through the input router as typed characters and deletions, so
// the field's own rules (digits only, its limit) still decide; the field's text then flows back
// into the <input>.
class DomTextField {
 public:
  explicit DomTextField(InputRouter& input) : input_(input) {}
  DomTextField(const DomTextField&) = delete;
  DomTextField& operator=(const DomTextField&) = delete;

  // After each frame: shows, moves or hides the <input> for the field that has the keyboard.
  // `scale`: canvas pixels per layout unit.
  void Update(float scale);
  // The <input>'s new value, after the customer changed it.
  void Changed(const std::string& value);
  void Submitted();

  // The steps that turn `from` into `to`: deletions at the end, then typed text. Characters are
  // UTF-8 sequences, never cut.
  struct Steps {
    std::size_t backspaces = 0;
    std::string typed;
  };
  static Steps StepsBetween(const std::string& from, const std::string& to);

 private:
  InputRouter& input_;
  const TextInput* shown_ = nullptr;
  std::string value_;  // what the <input> holds, as far as the client knows
  Rect placed_;
  float fontSize_ = 0;
};

}  // namespace rorizar
