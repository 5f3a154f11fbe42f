#include "platform/ui/fling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rorizar {
namespace {

struct Move {
  double time;
  float y;
};

TEST(Fling, ReleaseFlingsOnlyAFingerStillMovingFast) {
  struct Case {
    const char* what;
    std::vector<Move> moves;  // the first is the press
    double releaseAt;
    bool flings;
    float speed;  // expected, when it flings
  };
  const Case cases[] = {
      {"a quick swipe", {{0, 100}, {0.016, 120}, {0.032, 140}, {0.048, 160}}, 0.05, true, 1250},
      // Only the last tenth of a second counts: a slow start does not slow the swipe.
      {"slow, then quick",
       {{0, 100}, {0.5, 110}, {0.55, 110}, {0.6, 150}, {0.65, 190}},
       0.66,
       true,
       800},
      {"a slow drag", {{0, 100}, {0.1, 105}, {0.2, 110}, {0.3, 115}}, 0.3, false, 0},
      {"held still before the lift", {{0, 100}, {0.016, 140}, {0.032, 180}}, 0.3, false, 0},
      // Moves that all arrive in one frame have no duration to take a speed from.
      {"all within one frame", {{1, 100}, {1, 200}, {1, 300}}, 1, false, 0},
      {"a press without a move", {{0, 100}}, 0.01, false, 0},
  };
  for (const Case& c : cases) {
    Fling fling;
    fling.Begin(c.moves.front().time, {0, c.moves.front().y});
    for (std::size_t i = 1; i < c.moves.size(); ++i)
      fling.Track(c.moves[i].time, {0, c.moves[i].y});
    EXPECT_EQ(fling.Release(c.releaseAt), c.flings) << c.what;
    EXPECT_EQ(fling.Active(), c.flings) << c.what;
    if (c.flings) {
      EXPECT_NEAR(fling.Velocity().y, c.speed, 1) << c.what;
    }
  }
}

// The travel a fling adds up to, stepped at `frame` seconds until it stops.
float TotalTravel(double frame, int& steps) {
  Fling fling;
  fling.Begin(0, {0, 0});
  fling.Track(0.05, {0, 100});  // 2000 units a second, downwards
  EXPECT_TRUE(fling.Release(0.05));
  float total = 0;
  steps = 0;
  for (double t = 0.05 + frame; fling.Active() && steps < 10000; t += frame, ++steps) {
    total += fling.Step(t).y;
  }
  EXPECT_FALSE(fling.Active());
  EXPECT_EQ(fling.Step(100).y, 0) << "a stopped fling moves nothing";
  return total;
}

TEST(Fling, SlowsToAStopTheSameWayAtAnyFrameRate) {
  int steps60 = 0;
  int steps30 = 0;
  const float at60 = TotalTravel(1.0 / 60, steps60);
  const float at30 = TotalTravel(1.0 / 30, steps30);
  // v * decay time, less what is left below the stopping speed.
  const float whole = 2000 * static_cast<float>(Fling::kDecaySeconds);
  EXPECT_GT(at60, whole - Fling::kStopSpeed * Fling::kDecaySeconds - 1);
  EXPECT_LE(at60, whole);
  EXPECT_NEAR(at60, at30, 3) << "the frame rate changes how far it goes";
  EXPECT_NEAR(steps60, 2 * steps30, 2) << "it lasts as long at either rate";
}

TEST(Fling, ANewPressStopsIt) {
  Fling fling;
  fling.Begin(0, {0, 0});
  fling.Track(0.05, {100, 0});
  ASSERT_TRUE(fling.Release(0.05));
  EXPECT_GT(fling.Step(0.07).x, 0);
  fling.Begin(0.08, {50, 50});
  EXPECT_FALSE(fling.Active());
  EXPECT_EQ(fling.Step(0.1).x, 0);
}

}  // namespace
}  // namespace rorizar
