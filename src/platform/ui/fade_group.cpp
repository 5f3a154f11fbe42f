/*
 * Runs fades as tweens that write the group's alpha each frame, and keeps their ids so they can be
 * killed together, as happens when the component is destroyed.
 */
#include "platform/ui/fade_group.hpp"

#include <algorithm>

#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"

namespace rorizar {

FadeGroup::FadeId FadeGroup::FadeTo(float target, float seconds, std::function<void()> onComplete) {
  Runtime& rt = Runtime::Current();
  const double start = rt.Time();
  const float from = alpha;
  Weak<FadeGroup> self = WeakAs(this);
  // Drops the ids of finished fades, which would otherwise pile up with each new fade.
  std::erase_if(fades_, [&rt](FadeId id) { return !rt.tweens().Alive(id); });
  const FadeId id = rt.tweens().Add(
      [self, start, from, target, seconds, done = std::move(onComplete)](double now) mutable {
        FadeGroup* group = self.Get();
        if (group == nullptr) return true;  // its view is gone: nothing left to fade
        const double elapsed = now - start;
        if (elapsed + kDueSlack < seconds) {
          // Fading from 1 to 0 over 0.5 s, an elapsed 0.125 s gives t = 0.25 and alpha 0.75.
          const double t = std::max(0.0, elapsed / seconds);
          group->alpha = from + (target - from) * static_cast<float>(t);
          return false;
        }
        group->alpha = target;
        if (done) {
          // Runs from a local, so the callback does not depend on the tween's storage if it kills
          // fades itself.
          auto callback = std::move(done);
          callback();
        }
        return true;
      });
  fades_.push_back(id);
  return id;
}

void FadeGroup::Kill(FadeId id) {
  if (Runtime* rt = Runtime::TryCurrent()) rt->tweens().Kill(id);
  std::erase(fades_, id);
}

void FadeGroup::KillAll() {
  if (Runtime* rt = Runtime::TryCurrent()) {
    for (FadeId id : fades_) rt->tweens().Kill(id);
  }
  fades_.clear();
}

bool FadeGroup::Fading() const {
  Runtime* rt = Runtime::TryCurrent();
  if (rt == nullptr) return false;
  return std::any_of(fades_.begin(), fades_.end(),
                     [rt](FadeId id) { return rt->tweens().Alive(id); });
}

}  // namespace rorizar
