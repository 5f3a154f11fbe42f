#include "platform/runtime/task.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/waits.hpp"
#include "tests/unit/runtime/frame_fixture.hpp"

namespace rorizar {
namespace {

using TaskTest = testing::FrameTest;

// Counts destructions, so a test can see that a destroyed frame really freed its locals.
struct DestroyCounter {
  int* count;
  explicit DestroyCounter(int* c) : count(c) {}
  DestroyCounter(const DestroyCounter&) = delete;
  DestroyCounter& operator=(const DestroyCounter&) = delete;
  ~DestroyCounter() { ++*count; }
};

Task<int> Immediate(int v) {
  co_return v;
}

Task<int> AfterFrames(int frames, int v) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  co_return v;
}

Task<std::unique_ptr<std::string>> MoveOnly(std::string text) {
  co_await NextFrame();
  co_return std::make_unique<std::string>(std::move(text));
}

Task<void> Sum(std::vector<int>& out) {
  const int a = co_await Immediate(2);
  const int b = co_await AfterFrames(3, 40);
  auto text = co_await MoveOnly("moved");
  out.push_back(a + b);
  out.push_back(static_cast<int>(text->size()));
}

TEST_F(TaskTest, TaskOfIntHandsItsValueToTheAwaiterWithAndWithoutSuspending) {
  std::vector<int> out;
  Spawn(Sum(out));
  EXPECT_TRUE(out.empty()) << "the body must stop at its first real suspension";
  RunFrames(3);
  EXPECT_TRUE(out.empty());
  RunFrame();  // the move-only value arrives one frame after the int
  ASSERT_EQ(out, (std::vector<int>{42, 5}));
}

TEST_F(TaskTest, EagerTaskRunsUpToItsFirstSuspensionWhenCalled) {
  int before = 0, after = 0;
  auto body = [](int& b, int& a) -> Task<void> {
    ++b;
    co_await NextFrame();
    ++a;
  };
  Task<void> t = body(before, after);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(t.Done());
  RunFrame();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(t.Done());
  EXPECT_FALSE(t.Failed());
}

TEST_F(TaskTest, FinishedTaskResultCanBeTakenDirectly) {
  Task<int> t = Immediate(7);
  ASSERT_TRUE(t.Done());
  EXPECT_EQ(t.Result(), 7);
}

Task<int> FailAfterAFrame(std::string what) {
  co_await NextFrame();
  throw std::runtime_error(what);
}

Task<int> FailAtOnce() {
  throw std::runtime_error("at once");
  co_return 0;
}

Task<void> AwaitAndCatch(Task<int> inner, std::string& caught, std::uint64_t& frame,
                         bool& pastAwait) {
  try {
    (void)co_await std::move(inner);
    pastAwait = true;
  } catch (const std::runtime_error& e) {
    caught = e.what();
    frame = Runtime::Current().FrameCount();
  }
}

TEST_F(TaskTest, FailureInsideAnAwaitedTaskIsRethrownInItsAwaiter) {
  struct Case {
    const char* name;
    std::function<Task<int>()> make;
    const char* message;
    std::uint64_t frame;
  };
  const Case cases[] = {
      {"after a suspension", [] { return FailAfterAFrame("late"); }, "late", 1},
      {"before any suspension", [] { return FailAtOnce(); }, "at once", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t start = Frame();
    std::string caught;
    std::uint64_t frame = 0;
    bool pastAwait = false;
    Task<void> outer = AwaitAndCatch(c.make(), caught, frame, pastAwait);
    RunUntil([&] { return outer.Done(); });
    EXPECT_EQ(caught, c.message);
    EXPECT_EQ(frame - start, c.frame);
    EXPECT_FALSE(pastAwait) << "the awaiter must not carry on as if the step had succeeded";
    EXPECT_FALSE(outer.Failed()) << "the awaiter caught it";
  }
}

Task<void> Middle(bool& pastAwait) {
  (void)co_await FailAfterAFrame("deep");
  pastAwait = true;
}

Task<void> Top(bool& middlePast, bool& topPast) {
  co_await Middle(middlePast);
  topPast = true;
}

TEST_F(TaskTest, UncaughtFailureEndsEveryAwaiterUpTheChainAndReachesTheLogWhenSpawned) {
  bool middlePast = false, topPast = false;
  Spawn(Top(middlePast, topPast));
  EXPECT_EQ(runtime.SpawnedCount(), 1u);
  RunFrame();
  EXPECT_FALSE(middlePast);
  EXPECT_FALSE(topPast);
  EXPECT_TRUE(log.Contains("deep")) << "the failure's text belongs in the log line";
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(runtime.SpawnedCount(), 0u)
      << "a finished spawned task is dropped at the end of its frame";
}

Task<void> ThrowNonStandard() {
  co_await NextFrame();
  throw 42;
}

TEST_F(TaskTest, SpawnedFailureThatIsNotAnExceptionClassIsLoggedToo) {
  Spawn(ThrowNonStandard());
  RunFrame();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(TaskTest, SpawnedFailureBeforeTheFirstSuspensionIsLoggedAtOnce) {
  Spawn(FailAtOnce());
  EXPECT_TRUE(log.Contains("at once"));
}

Task<void> HoldsAndWaits(int* destroyed, double seconds, bool& resumed) {
  DestroyCounter guard(destroyed);
  co_await Seconds(seconds);
  resumed = true;
}

TEST_F(TaskTest, DestroyingASuspendedTaskFreesItsFrameAndLeavesNoWaitBehind) {
  int destroyed = 0;
  bool resumed = false;
  {
    Task<void> t = HoldsAndWaits(&destroyed, 0.5, resumed);
    EXPECT_EQ(runtime.scheduler().Pending(), 1u);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
  RunFrames(30);
  EXPECT_FALSE(resumed);
}

Task<void> AwaitsInner(Task<void> inner) {
  co_await std::move(inner);
}

TEST_F(TaskTest, DestroyingTheOuterTaskDestroysTheInnerFrameItAwaits) {
  int destroyed = 0;
  bool resumed = false;
  {
    Task<void> outer = AwaitsInner(HoldsAndWaits(&destroyed, 0.5, resumed));
    EXPECT_FALSE(outer.Done());
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
}

TEST_F(TaskTest, ShuttingTheRuntimeDownFreesSpawnedFramesStillWaiting) {
  int destroyed = 0;
  bool resumed = false;
  {
    VirtualClock ownClock;
    Runtime own(ownClock, log);
    own.Spawn(HoldsAndWaits(&destroyed, 100, resumed));
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(&Runtime::Current(), &runtime) << "the previous runtime is current again";
}

Task<int> AwaitsWhatItIsGiven(Task<int>& inner) {
  co_return co_await inner;
}

TEST_F(TaskTest, AwaitingAnEmptyTaskThrowsInTheAwaiter) {
  Task<int> empty;
  Task<int> outer = AwaitsWhatItIsGiven(empty);
  ASSERT_TRUE(outer.Done());
  EXPECT_THROW(outer.Result(), EmptyTaskError);

  // A task that was moved from is empty too.
  Task<int> moved = AfterFrames(1, 3);
  Task<int> taken = std::move(moved);
  Task<int> second = AwaitsWhatItIsGiven(moved);
  EXPECT_THROW(second.Result(), EmptyTaskError);
  EXPECT_THROW(moved.Result(), EmptyTaskError);
  RunFrames(2);
  EXPECT_EQ(taken.Result(), 3);
}

}  // namespace
}  // namespace rorizar
