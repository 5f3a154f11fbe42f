#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/completion.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "tests/unit/runtime/frame_fixture.hpp"

namespace rorizar {
namespace {

using FrameLoopTest = testing::FrameTest;

Task<void> RecordReply(Completion<int>& reply, std::vector<std::string>& seen) {
  const int value = co_await reply;
  seen.push_back("reply " + std::to_string(value) + " resumed its task");
}

Task<void> RecordNextFrame(std::vector<std::string>& seen, const int& updates) {
  co_await NextFrame();
  seen.push_back("wait resumed after " + std::to_string(updates) + " update");
}

// One frame with something pending for every step; each step writes down what it saw, so the
// order of the steps and what each one can rely on from the earlier ones are pinned together.
TEST_F(FrameLoopTest, FrameRunsCompletionsInputUpdateWaitsFadesDestroyRenderInThatOrder) {
  std::vector<std::string> seen;
  int inputs = 0;
  int updates = 0;
  Completion<int> reply;
  auto resolve = reply.MakeResolver();
  Task<void> awaitingReply = RecordReply(reply, seen);
  Task<void> awaitingFrame = RecordNextFrame(seen, updates);
  runtime.input().Post([&] {
    ++inputs;
    seen.push_back("input event");
  });
  runtime.tweens().Add([&](double) {
    seen.push_back("fade advanced");
    return true;
  });

  runtime.On(FrameStep::Completions, [&] {
    seen.push_back("completions");
    resolve(5);
  });
  runtime.On(FrameStep::Input,
             [&] { seen.push_back("input step saw " + std::to_string(inputs) + " event"); });
  runtime.On(FrameStep::Update, [&] {
    ++updates;
    seen.push_back("update");
  });
  runtime.On(FrameStep::Waits, [&] { seen.push_back("after waits"); });
  runtime.On(FrameStep::Fades, [&] { seen.push_back("after fades"); });
  runtime.On(FrameStep::Destroy, [&] { seen.push_back("destroy"); });
  runtime.On(FrameStep::Render, [&] { seen.push_back("render"); });

  RunFrame();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "completions",
                      "reply 5 resumed its task",
                      "input event",
                      "input step saw 1 event",
                      "update",
                      "wait resumed after 1 update",
                      "after waits",
                      "fade advanced",
                      "after fades",
                      "destroy",
                      "render",
                  }));
}

TEST_F(FrameLoopTest, DeltaTimeIsTheDurationOfTheFrameBeingRun) {
  std::vector<float> deltas;
  runtime.On(FrameStep::Update, [&] { deltas.push_back(DeltaTime()); });
  RunFrame();
  RunFrame();
  clock.Advance(0.5);  // a long stall between frames
  RunFrame();
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_FLOAT_EQ(deltas[1], static_cast<float>(kFrame));
  EXPECT_FLOAT_EQ(deltas[2], static_cast<float>(kFrame + 0.5));
}

TEST_F(FrameLoopTest, KeyIsDownForExactlyOneFrameTheFrameAfterItArrives) {
  std::vector<std::uint64_t> downIn;
  bool postDuringUpdate = false;
  runtime.On(FrameStep::Update, [&] {
    if (runtime.input().GetKeyDown(Key::Back)) downIn.push_back(Frame());
    if (std::exchange(postDuringUpdate, false)) runtime.input().PostKey(Key::Back);
  });
  RunFrame();
  runtime.input().PostKey(Key::Back);
  RunFrames(2);
  EXPECT_EQ(downIn, (std::vector<std::uint64_t>{2}));
  postDuringUpdate = true;  // arrives in frame 4, after that frame's input step
  RunFrames(3);
  EXPECT_EQ(downIn, (std::vector<std::uint64_t>{2, 5}));
}

}  // namespace
}  // namespace rorizar
