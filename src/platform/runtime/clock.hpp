#pragma once

#include <chrono>

namespace rorizar {

// How early a timed wait or fade counts as due. Frame times are sums of frame steps, and
// durations often come as 32-bit floats (0.1f is 0.1 + 1.5e-9): without this slack a one-second
// wait at 30 fps could miss the frame whose time is 1 s by a rounding error and end one frame late.
// It is wider than a float's rounding of any duration up to half an hour, and far below one frame.
inline constexpr double kDueSlack = 1e-4;

// Monotonic time in seconds, read once per frame. Frame time never goes backwards.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to: tests and `--fast` runs advance it by whole frames.
class VirtualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) {
    if (seconds > 0) now_ += seconds;
  }

 private:
  double now_ = 0;
};

}  // namespace rorizar
