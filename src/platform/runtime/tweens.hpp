#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace rorizar {

// Frame-driven animations (fades). Each step function gets the frame time and returns true when
// the animation has finished; finished and killed animations are dropped.
class Tweens {
 public:
  using Id = std::uint64_t;
  Id Add(std::function<bool(double now)> step);
  void Kill(Id id) { steps_.erase(id); }
  bool Alive(Id id) const { return steps_.count(id) != 0; }
  // The fades step. Animations added while this runs start in the next frame.
  void Advance(double now);
  std::size_t Count() const { return steps_.size(); }

 private:
  Id nextId_ = 1;
  std::map<Id, std::function<bool(double)>> steps_;
};

}  // namespace rorizar
