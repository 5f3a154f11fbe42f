#include "platform/runtime/tweens.hpp"

namespace rorizar {

Tweens::Id Tweens::Add(std::function<bool(double now)> step) {
  const Id id = nextId_++;
  steps_.emplace(id, std::move(step));
  return id;
}

void Tweens::Advance(double now) {
  const Id last = nextId_ - 1;
  // Walk by key, not by iterator: a step may kill or add animations, including itself.
  for (auto it = steps_.begin(); it != steps_.end() && it->first <= last;) {
    const Id id = it->first;
    auto step = it->second;  // a copy: the step may kill its own entry while it runs
    const bool finished = step(now);
    if (finished) steps_.erase(id);
    it = steps_.upper_bound(id);
  }
}

}  // namespace rorizar
