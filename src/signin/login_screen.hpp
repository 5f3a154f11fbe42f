#pragma once

#include <boost/describe.hpp>
#include <string>

#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// The phone entry screen: sends the typed phone so that the service texts a sign-in code, and
// keeps the customer from asking again before the resend wait is over.
class LoginScreen final : public Component {
  RORIZAR_COMPONENT(LoginScreen)
 public:
  Weak<TextInput> inputField;
  Weak<Label> timer;
  Weak<Animator> anim;
  float timeDelay = 60;
  Weak<Button> button;
  // Says why a number was not sent; hidden again once the customer changes it.
  Weak<Label> phoneNote;
  std::string incompleteNumberText = "Введите номер полностью: 11 цифр";
  std::string notServedNumberText = "Номер должен начинаться с 7 или 8 и содержать 11 цифр";

  void GetSMS();
  // The Send again button of the code entry screen.
  void SMSAgain();

  BOOST_DESCRIBE_CLASS(LoginScreen, (),
                       (inputField, timer, anim, timeDelay, button, phoneNote, incompleteNumberText,
                        notServedNumberText, GetSMS, SMSAgain),
                       (), ())

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  // The field's text when a number was refused, to tell when the customer has changed it.
  std::string refusedText_;
};

}  // namespace rorizar
