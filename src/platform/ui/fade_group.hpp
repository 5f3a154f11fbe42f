#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/tweens.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

// Multiplies the opacity of its subtree. Fades are frame-driven; several fades of one group may
// run at once (each writes the alpha as it advances), and a killed fade never completes.
class FadeGroup final : public Component {
  RORIZAR_COMPONENT(FadeGroup)
 public:
  using FadeId = Tweens::Id;

  float alpha = 1;
  bool blocksRaycasts = true;

  // Linear fade from the current alpha to `target` over `seconds`; `onComplete` runs in the frame
  // that reaches the target. The first step happens in the next frame.
  FadeId FadeTo(float target, float seconds, std::function<void()> onComplete = {});
  void Kill(FadeId id);
  void KillAll();
  bool Fading() const;

 protected:
  void OnDestroy() override { KillAll(); }

 private:
  std::vector<FadeId> fades_;
};

}  // namespace rorizar
