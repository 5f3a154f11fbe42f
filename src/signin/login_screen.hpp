#pragma once

#include <boost/describe.hpp>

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

  void GetSMS();
  // The Send again button of the code entry screen.
  void SMSAgain();

  BOOST_DESCRIBE_CLASS(LoginScreen, (),
                       (inputField, timer, anim, timeDelay, button, GetSMS, SMSAgain), (), ())

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

}  // namespace rorizar
