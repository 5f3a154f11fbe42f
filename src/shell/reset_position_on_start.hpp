#pragma once

#include "platform/ui/component.hpp"

namespace rorizar {

// Puts its element at the origin of its parent at its first frame, once.
class ResetPositionOnStart final : public Component {
  RORIZAR_COMPONENT(ResetPositionOnStart)

 protected:
  void Start() override;
};

}  // namespace rorizar
