#pragma once

#include <boost/describe.hpp>

#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/toggle.hpp"

namespace rorizar {

// Shown after every sign-in: the customer ticks the agreement before going on to the home screen.
// Acceptance is neither stored nor sent.
class AgreementScreen final : public Component {
  RORIZAR_COMPONENT(AgreementScreen)
 public:
  Color disabledColor = Color::FromFloats(0.5f, 0.5f, 0.5f, 1);
  Color enabledColor = Color::FromFloats(0, 0, 1, 1);
  Weak<Toggle> agreeToggle;
  Weak<Label> agreeText;
  Weak<Image> button;

  void ChangeTextColor();
  void ContinueButton();

  BOOST_DESCRIBE_CLASS(AgreementScreen, (),
                       (disabledColor, enabledColor, agreeToggle, agreeText, button,
                        ChangeTextColor, ContinueButton),
                       (), ())

 private:
  bool Ticked() const;
};

}  // namespace rorizar
