/*
 * Checks in which frame a coroutine goes on after awaiting Seconds, Until, While or NextFrame.
 * Small helper coroutines suspend and then write the runtime's frame count, or a tag, through
 * references to the test's locals, so those locals must outlive the wait. The tests start helpers
 * between frames, from a handler on the Update step, or from another coroutine that has just been
 * resumed. They then step the fixture's runtime and compare what was written with the expected
 * frame or order.
 */
#include "platform/runtime/waits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/runtime/frame_fixture.hpp"

namespace rorizar {
namespace {

using WaitTest = testing::FrameTest;

// The largest 64-bit value, which no frame count here reaches, so an untouched variable cannot
// pass for a resume in frame 0.
constexpr std::uint64_t kNotYet = ~std::uint64_t{0};

Task<void> ResumeAfterSeconds(double seconds, std::uint64_t& at) {
  co_await Seconds(seconds);
  at = Runtime::Current().FrameCount();
}

enum class Where { BetweenFrames, DuringUpdate };

TEST_F(WaitTest, SecondsResumesAtTheFirstFrameAtOrPastItsTime) {
  struct Case {
    double seconds;
    std::uint64_t framesLater;
  };
  // At 30 fps; 0.04 s is more than one frame, so it takes two. Durations also arrive as 32-bit
  // floats, some a little over their decimal value: 0.1f, 1.1f and 7.3f once resumed a frame late.
  const Case cases[] = {{1.0, 30},   {0.5, 15},   {2.0, 60},     {5.0, 150}, {1.0 / 30, 1},
                        {0.04, 2},   {0.0, 1},    {0.25, 8},     {0.1f, 3},  {1.1f, 33},
                        {7.3f, 219}, {0.35f, 11}, {120.0f, 3600}};
  // Sums of 1/30 drift differently depending on how far the clock has run, so the same wait is
  // tried from several starting points.
  const int warmUps[] = {0, 7, 299, 10000};
  // A one-shot request to the handler below, which stays registered for the whole test: null means
  // there is nothing to create this frame.
  std::uint64_t* pending = nullptr;
  double pendingSeconds = 0;
  runtime.On(FrameStep::Update, [&] {
    if (pending != nullptr) {
      Spawn(ResumeAfterSeconds(pendingSeconds, *pending));
      // Without this, each further frame run by RunUntil would spawn the same wait again.
      pending = nullptr;
    }
  });
  for (const auto& c : cases) {
    // The runtime is not restarted between cases, so each warm-up adds to the frames already run.
    for (int warmUp : warmUps) {
      for (Where where : {Where::BetweenFrames, Where::DuringUpdate}) {
        SCOPED_TRACE("seconds " + std::to_string(c.seconds) + " after " + std::to_string(warmUp) +
                     " frames" + (where == Where::DuringUpdate ? ", created in Update" : ""));
        RunFrames(warmUp);
        std::uint64_t at = kNotYet;
        std::uint64_t created = 0;
        if (where == Where::BetweenFrames) {
          created = Frame();
          Spawn(ResumeAfterSeconds(c.seconds, at));
        } else {
          pending = &at;
          pendingSeconds = c.seconds;
          // The handler creates the wait inside this frame, so the count read afterwards is the
          // frame of creation.
          RunFrame();
          created = Frame();
        }
        // The longest case takes 120 s × 30 fps = 3600 frames, which fits under the limit. If the
        // wait never ends, `at` keeps kNotYet and the difference below matches no case.
        RunUntil([&] { return at != kNotYet; }, 4000);
        // A part of a frame counts as a whole one: 0.25 s × 30 = 7.5 gives 8. Zero seconds still
        // costs one frame.
        EXPECT_EQ(at - created, c.framesLater);
      }
    }
  }
}

// The predicate is taken by value and moved into the wait, so the caller's lambda may go at once,
// but whatever it captured by reference may not.
Task<void> AwaitUntil(std::function<bool()> predicate, std::uint64_t& at) {
  co_await Until(std::move(predicate));
  at = Runtime::Current().FrameCount();
}

Task<void> AwaitWhile(std::function<bool()> predicate, std::uint64_t& at) {
  co_await While(std::move(predicate));
  at = Runtime::Current().FrameCount();
}

Task<void> AwaitNextFrame(std::uint64_t& at) {
  co_await NextFrame();
  at = Runtime::Current().FrameCount();
}

// Each wait is created inside the Update step of a frame, before that frame's waits step: the
// place where a wait that is "already true" would be most tempted to complete at once.
TEST_F(WaitTest, NoWaitCompletesInTheFrameThatCreatedIt) {
  struct Case {
    const char* name;
    // Starts the wait and returns its task. The two waits without a predicate ignore the counter,
    // which then stays 0 and passes the same check.
    std::function<Task<void>(std::uint64_t&, int&)> make;
  };
  const Case cases[] = {
      {"Until(true)",
       [](std::uint64_t& at, int& calls) {
         return AwaitUntil(
             [&calls] {
               ++calls;
               return true;
             },
             at);
       }},
      {"While(false)",
       [](std::uint64_t& at, int& calls) {
         return AwaitWhile(
             [&calls] {
               ++calls;
               return false;
             },
             at);
       }},
      {"NextFrame", [](std::uint64_t& at, int&) { return AwaitNextFrame(at); }},
      {"Seconds(0)", [](std::uint64_t& at, int&) { return ResumeAfterSeconds(0, at); }},
  };
  const Case* current = nullptr;
  std::uint64_t at = kNotYet;
  int calls = 0;
  runtime.On(FrameStep::Update, [&] {
    // The exchange leaves null behind, so the second RunFrame does not create the wait again.
    if (current != nullptr) Spawn(std::exchange(current, nullptr)->make(at, calls));
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at = kNotYet;
    calls = 0;
    current = &c;
    RunFrame();
    const std::uint64_t created = Frame();
    EXPECT_EQ(at, kNotYet) << "completed in its own frame";
    EXPECT_EQ(calls, 0) << "the condition is not even tested in the frame that created it";
    RunFrame();
    EXPECT_EQ(at, created + 1);
  }
}

TEST_F(WaitTest, ConditionWaitsTestTheirPredicateOncePerFrameAndResumeInTheFrameItHolds) {
  struct Case {
    const char* name;
    // Also the flag value that ends the wait: true ends Until, false ends While.
    bool until;
  };
  bool flag = false;
  bool flipPending = false;
  bool flipTo = false;
  // The flag changes in a frame's Update step, which runs before that frame's waits step.
  runtime.On(FrameStep::Update, [&] {
    if (std::exchange(flipPending, false)) flag = flipTo;
  });
  for (const Case c : {Case{"Until", true}, Case{"While", false}}) {
    SCOPED_TRACE(c.name);
    flag = !c.until;  // the condition the wait is waiting out
    int calls = 0;
    std::uint64_t at = kNotYet;
    auto predicate = [&] {
      ++calls;
      return flag;
    };
    // Held in a local rather than spawned, so the coroutine lives until this pass of the loop
    // ends.
    Task<void> t = c.until ? AwaitUntil(predicate, at) : AwaitWhile(predicate, at);
    const std::uint64_t created = Frame();
    RunFrames(5);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(at, kNotYet);
    // The handler flips the flag in the sixth frame's Update step, so that frame's test, the sixth
    // call, already sees it.
    flipPending = true;
    flipTo = c.until;
    RunFrame();
    EXPECT_EQ(at, created + 6);
    EXPECT_EQ(calls, 6);
    RunFrames(3);
    EXPECT_EQ(calls, 6) << "a finished wait is no longer tested";
    EXPECT_EQ(runtime.scheduler().Pending(), 0u);
  }
}

TEST_F(WaitTest, NextFrameResumesInTheNextFrameWhereverItWasCreated) {
  std::uint64_t at = kNotYet;
  RunFrames(3);
  Task<void> t = AwaitNextFrame(at);
  RunFrame();
  EXPECT_EQ(at, 4u);
}

// Every wait after the first is created while the one before it is being resumed. The last three
// would be over at once if that were allowed, so each mark must show a new frame number.
Task<void> Chain(std::vector<std::string>& trace) {
  auto mark = [&trace](const char* what) {
    trace.push_back(std::string(what) + "@" + std::to_string(Runtime::Current().FrameCount()));
  };
  co_await NextFrame();
  mark("a");
  co_await NextFrame();
  mark("b");
  co_await Until([] { return true; });
  mark("c");
  co_await Seconds(0);
  mark("d");
  co_await While([] { return false; });
  mark("e");
}

TEST_F(WaitTest, WaitsCreatedWhileWaitsAreBeingResumedRunInTheNextFrameAtTheEarliest) {
  std::vector<std::string> trace;
  Task<void> t = Chain(trace);
  RunFrames(6);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@1", "b@2", "c@3", "d@4", "e@5"}));
}

Task<void> SpawnsAnother(std::vector<std::string>& trace) {
  co_await NextFrame();
  trace.push_back("parent@" + std::to_string(Runtime::Current().FrameCount()));
  // Spawned, because a local Task would be destroyed with its coroutine when the parent returns.
  Spawn(Chain(trace));
}

TEST_F(WaitTest, TaskSpawnedByAResumedWaitWaitsForTheNextFrameToo) {
  std::vector<std::string> trace;
  Spawn(SpawnsAnother(trace));
  RunFrames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"parent@1", "a@2"}));
}

// The name is taken by value to live in the coroutine's frame; a reference to the caller's
// temporary string would dangle after the suspension.
Task<void> Tag(std::vector<std::string>& trace, std::string name, double seconds) {
  co_await Seconds(seconds);
  trace.push_back(name);
}

TEST_F(WaitTest, WaitsDueInTheSameFrameResumeInTheOrderTheyWereCreated) {
  std::vector<std::string> trace;
  // Three waits created at 0, 0.1 and 0.2 s that are all due at 0.5 s (frame 15).
  Spawn(Tag(trace, "first", 0.5));
  // Three frames are 0.1 s, so the second wait is due at frame 3 + 12 = 15 and the third at 6 + 9
  // = 15.
  RunFrames(3);
  Spawn(Tag(trace, "second", 0.4));
  RunFrames(3);
  Spawn(Tag(trace, "third", 0.3));
  // Created last but due first, which shows that creation order only settles ties.
  Spawn(Tag(trace, "early", 0));
  // Stops at frame 6 + 8 = 14, one short of the shared due frame.
  RunFrames(8);
  EXPECT_EQ(trace, (std::vector<std::string>{"early"}));
  RunFrame();
  EXPECT_EQ(trace, (std::vector<std::string>{"early", "first", "second", "third"}));
}

Task<void> Cancels(Task<void>& victim, std::vector<std::string>& trace) {
  co_await NextFrame();
  trace.push_back("canceller");
  victim = Task<void>{};  // destroys the other frame, whose wait is due in this very frame
}

TEST_F(WaitTest, AResumedWaitMayDestroyAnotherWaitDueInTheSameFrame) {
  std::vector<std::string> trace;
  Task<void> victim;
  // Started before the victim so that its wait is resumed first; the other way round, the victim
  // would leave its tag before it could be destroyed.
  Task<void> canceller = Cancels(victim, trace);
  victim = Tag(trace, "victim", 0);
  // Both waits are due in frame 1; the second frame would show a victim resumed late.
  RunFrames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"canceller"}));
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
}

}  // namespace
}  // namespace rorizar
