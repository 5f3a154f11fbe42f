#pragma once

#include <string>

#include "platform/ui/component.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

class Toggle final : public Component {
  RORIZAR_COMPONENT(Toggle)
 public:
  bool isOn() const { return isOn_; }
  // Raises the change event only when the state changes.
  void SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Emit(isOn_);
  }
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  // A tap: flips the state when the toggle can be used.
  void Tap() {
    if (interactable && ActiveAndEnabled()) SetIsOn(!isOn_);
  }

  bool interactable = true;
  // What a screen reader says for it when it shows no text of its own (an icon).
  std::string label;
  Signal<bool> onValueChanged;

 private:
  bool isOn_ = false;
};

}  // namespace rorizar
