#pragma once

#include <boost/describe.hpp>

#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// The code entry screen: shows the phone the code went to, locks the code field while the
// manager's lockout runs and the Send again button while the resend wait runs. The code itself
// is checked by the manager on every change of the field.
class CodeWindowAnimation final : public Component {
  RORIZAR_COMPONENT(CodeWindowAnimation)
 public:
  Weak<Animator> anim;
  Weak<TextInput> codeInput;
  Weak<Label> tel;
  Weak<Button> smsAgain;

  // The code panel raised over the keyboard, or lowered again.
  void SetCodeUp();
  void SetCodeDown();

  BOOST_DESCRIBE_CLASS(CodeWindowAnimation, (),
                       (anim, codeInput, tel, smsAgain, SetCodeUp, SetCodeDown), (), ())

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

}  // namespace rorizar
