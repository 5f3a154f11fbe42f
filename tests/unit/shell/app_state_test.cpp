/*
 * Checks how a sequence waits on the shared state for a change of one record. Tests raise changes
 * by hand and run frames one at a time, then look at the frame a waiter noted or at the state of
 * its task: it must go on in a later frame, never inside the call that made the change, and must
 * fail when its scene is replaced.
 */
#include "shell/app_state.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/runtime.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// A sequence that waits for a change of one record and notes the frame it went on in.
Task<void> NoteNextChange(AppState& state, SharedRecord record, int* frame, const int* now) {
  // Both pointers are used only after the wait ends, so what they point to must outlive the
  // sequence.
  Task<void> next = state.Next(record);
  co_await next;
  *frame = *now;
}

class AppStateChanges : public testing::SceneTest {
 protected:
  AppState& State() { return scene->AppObject<AppState>(); }
  void Frame() {
    RunFrame();
    // Counted after the frame has run, so work in the first frame sees 0. The customer change made
    // after one frame is therefore noted as 1, and the history change made after three as 3.
    ++now;
  }
  int now = 0;
};

TEST_F(AppStateChanges, AWaiterGoesOnInTheFrameAfterAChangeOfItsRecordOnly) {
  int customerHeard = -1;
  int historyHeard = -1;
  Spawn(NoteNextChange(State(), SharedRecord::Customer, &customerHeard, &now));
  Spawn(NoteNextChange(State(), SharedRecord::History, &historyHeard, &now));
  Frame();
  State().Changed(SharedRecord::Promotions);
  State().Changed(SharedRecord::Customer);
  EXPECT_EQ(customerHeard, -1) << "the waiter ran inside the change's own call";
  Frame();
  EXPECT_EQ(customerHeard, 1);
  EXPECT_EQ(historyHeard, -1) << "another record's change woke the wait";
  Frame();
  State().Changed(SharedRecord::History);
  Frame();
  EXPECT_EQ(historyHeard, 3);
  EXPECT_EQ(runtime.SpawnedCount(), 0u);
}

TEST_F(AppStateChanges, ChangesBeforeTheWaitOrTwiceInAFrameWakeItOnce) {
  int wakes = 0;
  State().Changed(SharedRecord::Cities);
  Task<void> waiting = State().Next(SharedRecord::Cities);
  Frame();
  EXPECT_FALSE(waiting.Done()) << "a change made before the wait began counted for it";
  State().Changed(SharedRecord::Cities);
  State().Changed(SharedRecord::Cities);
  Frame();
  EXPECT_TRUE(waiting.Done());
  EXPECT_FALSE(waiting.Failed());
  // The signal goes on serving other listeners once the wait is over.
  const Connection listening = State().changed.Connect([&](SharedRecord) { ++wakes; });
  State().Changed(SharedRecord::Cities);
  EXPECT_EQ(wakes, 1);
}

TEST_F(AppStateChanges, AWaitEndsAsASequenceEndWhenTheStateGoes) {
  Task<void> waiting = State().Next(SharedRecord::Machines);
  Frame();
  NewScene();
  ASSERT_TRUE(waiting.Done());
  EXPECT_TRUE(waiting.Failed());
  EXPECT_THROW(waiting.Result(), SequenceEnded);
}

}  // namespace
}  // namespace rorizar::shell_test
