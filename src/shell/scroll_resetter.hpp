#pragma once

#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// Puts a scrolled content back to its origin each time it is shown again.
class ScrollReseter final : public Component {
  RORIZAR_COMPONENT(ScrollReseter)

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  Weak<View> content_;
};

}  // namespace rorizar
