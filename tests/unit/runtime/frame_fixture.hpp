#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "tests/fakes/fake_log.hpp"

namespace rorizar::testing {

// A runtime on virtual time that moves exactly one 30 fps frame per RunFrame, so a test can say
// "frame 30" and mean one second.
class FrameTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 30;

  void RunFrame() {
    clock.Advance(kFrame);
    runtime.RunFrame();
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) RunFrame();
  }
  // Runs frames until `done` holds; the watchdog fails the test instead of spinning forever
  // when the awaited event never comes.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      RunFrame();
    }
    ADD_FAILURE() << "still waiting after " << maxFrames << " frames";
    return false;
  }
  std::uint64_t Frame() const { return runtime.FrameCount(); }

  VirtualClock clock;
  fakes::FakeLog log;
  Runtime runtime{clock, log};
};

}  // namespace rorizar::testing
