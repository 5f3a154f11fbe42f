#pragma once

#include <boost/describe.hpp>
#include <string>
#include <string_view>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// The phone number as the customer reads it while typing: eleven digits from 7 or 8 read
// "d (ddd) ddd-dd-dd", twelve from 380 read "380 (ddd) ddd-dd-d", partial numbers get the marks
// they have reached. Anything else is returned unchanged. Positions count characters, not bytes.
// NOTE: the 380 rule's insert positions put its marks one digit later than the usual
// "380 (dd) ddd-dd-dd" grouping. The positions are kept as the rule gives them: the text is 18
// characters either way, and only what is shown differs, since the phone goes out as typed.
std::string FormatPhoneText(std::string_view typed);

// Shows the phone field's text formatted and keeps the formatted number for display elsewhere.
class ModifyPhoneText final : public Component {
  RORIZAR_COMPONENT(ModifyPhoneText)
 public:
  // A shorter text is not a number worth showing outside the field.
  static constexpr std::size_t kShownFrom = 13;

  Weak<TextInput> input;
  Weak<Label> output;

  void ChangeText();

  BOOST_DESCRIBE_CLASS(ModifyPhoneText, (), (input, output, ChangeText), (), ())
};

}  // namespace rorizar
