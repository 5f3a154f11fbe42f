#pragma once

#include <deque>
#include <utility>

#include "platform/ui/geometry.hpp"

namespace rorizar {

// What a drag leaves behind when the finger lifts while still moving: the content keeps the
// finger's last velocity and slows down smoothly, as lists do on a phone. Times are the frames'
// own (seconds), so a virtual clock drives it exactly.
class Fling {
 public:
  // The speed (layout units a second) below which a release is a plain drag's end, and at which
  // a fling stops.
  static constexpr float kStartSpeed = 250;
  static constexpr float kStopSpeed = 20;
  // The velocity falls to 1/e in this time.
  static constexpr double kDecaySeconds = 0.325;
  // The velocity is the finger's over this last stretch of the drag.
  static constexpr double kWindowSeconds = 0.1;

  // A drag begins at `point`; any fling under way stops.
  void Begin(double time, Vec2 point);
  void Track(double time, Vec2 point);
  // The finger lifts: true when the content flings on from here.
  bool Release(double time);
  // The travel since the last step (content follows it as it followed the finger); a zero
  // travel once the fling has stopped.
  Vec2 Step(double time);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  Vec2 Velocity() const { return velocity_; }

 private:
  std::deque<std::pair<double, Vec2>> samples_;
  Vec2 velocity_;
  double last_ = 0;
  bool active_ = false;
};

}  // namespace rorizar
