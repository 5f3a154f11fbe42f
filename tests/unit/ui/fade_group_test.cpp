/*
 * Steps FadeGroup through frames of the test scene and checks its alpha, its completion callbacks
 * and the number of tweens left in the runtime. FadeTo only registers a fade; RunFrame moves it,
 * so the tests count frames to know when a completion is due. Several of them end or replace a
 * fade halfway, by id, by destroying its owner or from inside a completion.
 */
#include "platform/ui/fade_group.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

class FadeGroupTest : public testing::SceneTest {
 protected:
  FadeGroup& Group(float alpha) {
    FadeGroup& g = AddScreen("Panel").AddComponent<FadeGroup>();
    g.alpha = alpha;
    return g;
  }
};

TEST_F(FadeGroupTest, FadeIsLinearAndCompletesOnceInTheFrameThatReachesTheTarget) {
  struct Case {
    float from, to, seconds;
    // This is the first frame at or past the duration: 0.25 s is 7.5 frames, so 8; 0.35 s is 10.5,
    // so 11. A fade of zero length still needs one frame.
    int completeFrame;  // at 30 fps, counted from the frame after FadeTo
  };
  // The pop-up's fades: in over 0.25 s, out over 0.35 s, dismissed over 0.1 s. The 0.1 s fade
  // once ended a frame late, because 0.1f is a little more than 0.1.
  const Case cases[] = {
      {0, 1, 0.25f, 8}, {1, 0, 0.35f, 11}, {1, 0, 0.1f, 3}, {0.4f, 0.4f, 0.1f, 3}, {0, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " over " +
                 std::to_string(c.seconds));
    FadeGroup& g = Group(c.from);
    // A list and not a flag, so that a second completion shows up as an extra entry.
    std::vector<int> completedIn;
    int frame = 0;
    g.FadeTo(c.to, c.seconds, [&] {
      completedIn.push_back(frame);
      EXPECT_FLOAT_EQ(g.alpha, c.to) << "the completion sees the target reached";
    });
    EXPECT_FLOAT_EQ(g.alpha, c.from) << "nothing moves before the next frame";
    EXPECT_TRUE(g.Fading());
    // The callback reads this same frame variable. Five frames past the end would reveal a late or
    // repeated completion.
    for (frame = 1; frame <= c.completeFrame + 5; ++frame) {
      RunFrame();
      if (frame < c.completeFrame) {
        // For 0 to 1 over 0.25 s, frame 3 expects 0.1 / 0.25 = 0.4. The zero-length case never
        // gets here, so nothing is divided by zero.
        const float expected =
            c.from + (c.to - c.from) * (frame * static_cast<float>(kFrame) / c.seconds);
        EXPECT_NEAR(g.alpha, expected, 1e-4) << "frame " << frame;
      }
    }
    EXPECT_EQ(completedIn, std::vector<int>{c.completeFrame});
    EXPECT_FLOAT_EQ(g.alpha, c.to);
    EXPECT_FALSE(g.Fading());
    Destroy(g.view());
  }
  EXPECT_EQ(runtime.tweens().Count(), 0u);
}

TEST_F(FadeGroupTest, KilledFadeNeverCompletesAndStopsMoving) {
  FadeGroup& g = Group(0);
  bool completed = false;
  const auto id = g.FadeTo(1, 0.25f, [&] { completed = true; });
  bool otherCompleted = false;
  g.FadeTo(1, 1.0f, [&] { otherCompleted = true; });
  RunFrames(2);
  const float at = g.alpha;
  g.Kill(id);
  RunFrames(2);
  EXPECT_GT(g.alpha, at) << "the other fade of the group runs on";
  g.KillAll();
  const float frozen = g.alpha;
  // Forty frames are 1.33 s, longer than either fade, so one that survived would have completed by
  // now.
  RunFrames(40);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(otherCompleted);
  EXPECT_FLOAT_EQ(g.alpha, frozen);
  EXPECT_FALSE(g.Fading());
  EXPECT_EQ(runtime.tweens().Count(), 0u);
}

TEST_F(FadeGroupTest, FadeOfADestroyedGroupDoesNothing) {
  for (bool destroyWholeView : {true, false}) {
    SCOPED_TRACE(destroyWholeView ? "view destroyed" : "group destroyed");
    FadeGroup& g = Group(1);
    bool completed = false;
    g.FadeTo(0, 0.1f, [&] { completed = true; });
    // One of the fade's three frames has run, so it is still under way when its owner goes.
    RunFrame();
    if (destroyWholeView) {
      Destroy(g.view());
    } else {
      Destroy(g);
    }
    RunFrames(10);  // the group's memory is gone after the first of these frames
    EXPECT_FALSE(completed);
    EXPECT_EQ(runtime.tweens().Count(), 0u);
    // Destroying only the group leaves its view behind, which is removed here.
    if (View* panel = scene->Find("Panel")) Destroy(*panel);
    RunFrame();
  }
}

TEST_F(FadeGroupTest, FadeStartedByACompletionBeginsInTheNextFrame) {
  FadeGroup& g = Group(0);
  std::vector<float> alphaAtCompletion;
  g.FadeTo(1, 0.1f, [&] {
    alphaAtCompletion.push_back(g.alpha);
    g.FadeTo(0, 0.1f, [&] { alphaAtCompletion.push_back(g.alpha); });
  });
  RunFrames(3);
  ASSERT_EQ(alphaAtCompletion.size(), 1u);
  EXPECT_FLOAT_EQ(g.alpha, 1) << "the chained fade does not step in the frame it was added";
  RunFrame();
  // The first fade ends in frame 3, so frame 4 is the chained fade's first of three steps: 1 - 1/3
  // = 2/3. It ends in frame 6.
  EXPECT_NEAR(g.alpha, 2.0f / 3, 1e-4);
  RunFrames(2);
  EXPECT_EQ(alphaAtCompletion, (std::vector<float>{1, 0}));
}

TEST_F(FadeGroupTest, CompletionMayDeactivateAndDestroyTheGroupsOwnView) {
  // The pop-up's dismissal: the fade's completion switches the panel off.
  FadeGroup& g = Group(1);
  View& panel = g.view();
  g.FadeTo(0, 0.1f, [&] {
    panel.SetActive(false);
    Destroy(panel);
  });
  // The completion comes in frame 3; the frames after it would expose a step that still touches
  // the destroyed group.
  RunFrames(5);
  EXPECT_EQ(scene->Find("Panel"), nullptr);
  EXPECT_EQ(runtime.tweens().Count(), 0u);
}

}  // namespace
}  // namespace rorizar
