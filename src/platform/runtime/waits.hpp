#pragma once

#include <functional>

#include "platform/runtime/scheduler.hpp"

namespace rorizar {

// The awaitables of a screen sequence. None of them completes inside the frame that created it,
// even when its condition already holds: a sequence that waits always lets one frame pass.

class NextFrameWait final : public WaitNode {
 protected:
  bool Due(double) override { return true; }
};

class SecondsWait final : public WaitNode {
 public:
  explicit SecondsWait(double seconds) : seconds_(seconds) {}

 protected:
  bool Due(double now) override;

 private:
  double seconds_;
};

class ConditionWait final : public WaitNode {
 public:
  ConditionWait(std::function<bool()> predicate, bool wantTrue)
      : predicate_(std::move(predicate)), wantTrue_(wantTrue) {}

 protected:
  bool Due(double) override { return predicate_() == wantTrue_; }

 private:
  std::function<bool()> predicate_;
  bool wantTrue_;
};

inline NextFrameWait NextFrame() {
  return {};
}
inline SecondsWait Seconds(double seconds) {
  return SecondsWait{seconds};
}
// Resumes at the first frame in which the predicate holds.
inline ConditionWait Until(std::function<bool()> predicate) {
  return ConditionWait{std::move(predicate), true};
}
// Resumes at the first frame in which the predicate no longer holds.
inline ConditionWait While(std::function<bool()> predicate) {
  return ConditionWait{std::move(predicate), false};
}

}  // namespace rorizar
