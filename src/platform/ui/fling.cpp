#include "platform/ui/fling.hpp"

#include <cmath>

namespace rorizar {

void Fling::Begin(double time, Vec2 point) {
  active_ = false;
  velocity_ = Vec2{};
  samples_.clear();
  samples_.emplace_back(time, point);
}

void Fling::Track(double time, Vec2 point) {
  // Moves that arrive within one frame share its time: the latest stands for them all.
  if (!samples_.empty() && samples_.back().first >= time) {
    samples_.back().second = point;
  } else {
    samples_.emplace_back(time, point);
  }
  // One sample older than the window is kept, so the window is always spanned.
  while (samples_.size() > 2 && samples_[1].first <= time - kWindowSeconds) samples_.pop_front();
}

bool Fling::Release(double time) {
  active_ = false;
  if (samples_.size() < 2) return false;
  const auto& [endTime, end] = samples_.back();
  // A finger held still before it lifts stops the content where it is.
  if (time - endTime > kWindowSeconds) return false;
  const auto& [startTime, start] = samples_.front();
  const double span = endTime - startTime;
  if (span <= 0) return false;
  velocity_ = Vec2{static_cast<float>((end.x - start.x) / span),
                   static_cast<float>((end.y - start.y) / span)};
  if (std::hypot(velocity_.x, velocity_.y) < kStartSpeed) return false;
  last_ = time;
  active_ = true;
  return true;
}

Vec2 Fling::Step(double time) {
  if (!active_) return {};
  const double dt = time - last_;
  if (dt <= 0) return {};
  last_ = time;
  // The travel under an exponentially falling velocity, exact whatever the frame's length.
  const double decay = std::exp(-dt / kDecaySeconds);
  const auto travel = static_cast<float>(kDecaySeconds * (1 - decay));
  const Vec2 moved{velocity_.x * travel, velocity_.y * travel};
  velocity_ =
      Vec2{static_cast<float>(velocity_.x * decay), static_cast<float>(velocity_.y * decay)};
  if (std::hypot(velocity_.x, velocity_.y) < kStopSpeed) active_ = false;
  return moved;
}

}  // namespace rorizar
