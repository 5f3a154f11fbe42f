#pragma once

#include <string>

#include "platform/ui/component.hpp"
#include "platform/ui/signal.hpp"

namespace rorizar {

class Button final : public Component {
  RORIZAR_COMPONENT(Button)
 public:
  // A tap on the button. Handlers may destroy the view that holds the button (a list row being
  // rebuilt): destruction is deferred to the end of the frame, so this call stays valid.
  bool Click() {
    if (!interactable || !ActiveAndEnabled()) return false;
    onClick.Emit();
    return true;
  }

  bool interactable = true;
  // What a screen reader says for it when it shows no text of its own (an icon).
  std::string label;
  Signal<> onClick;
};

}  // namespace rorizar
