/*
 * Checks that a coroutine started on a component stops for good when the component stops it, is
 * switched off or is destroyed, and that its frame is freed by the end of that frame of the game
 * loop. Routines hold a guard object that counts its own destruction, so the tests can see the
 * freeing itself. Tick counters tell whether a routine was resumed after its end, and the
 * scheduler's pending count shows whether a wait was left behind. The main test combines the kinds
 * of wait, ways of ending and moments of ending; the others cover routines that stop themselves,
 * are refused, fail or stop one another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/completion.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

// Owns routines and nothing else.
class Host final : public Component {
  RORIZAR_COMPONENT(Host)
};

// Counts destructions, so a test sees that a stopped routine's frame really was freed.
struct FreedCounter {
  int* count;
  explicit FreedCounter(int* c) : count(c) {}
  // Copying is ruled out because a copy would add a destruction of its own and spoil the count.
  FreedCounter(const FreedCounter&) = delete;
  FreedCounter& operator=(const FreedCounter&) = delete;
  ~FreedCounter() { ++*count; }
};

// The nested kinds put the wait into a second coroutine that the routine awaits, so stopping has
// to free two frames instead of one.
enum class WaitKind { NextFrame, Seconds, Until, Completion, NestedSeconds, NestedCompletion };

const char* Name(WaitKind k) {
  switch (k) {
    case WaitKind::NextFrame:
      return "NextFrame";
    case WaitKind::Seconds:
      return "Seconds";
    case WaitKind::Until:
      return "Until";
    case WaitKind::Completion:
      return "Completion";
    case WaitKind::NestedSeconds:
      return "Seconds in an awaited task";
    case WaitKind::NestedCompletion:
      return "Completion in an awaited task";
  }
  return "?";
}

bool Nested(WaitKind k) {
  return k == WaitKind::NestedSeconds || k == WaitKind::NestedCompletion;
}

// What each routine waits on; `release` makes every kind of wait due, so a routine that was not
// really stopped would resume after it.
struct Gate {
  bool open = false;
  Completion<int> reply;
  // Built from `reply`, so it must stay declared after it: members are initialised in order of
  // declaration.
  Completion<int>::Resolver resolve = reply.MakeResolver();
  void Release() {
    open = true;
    resolve(1);
  }
};

Task<void> InnerWait(WaitKind kind, Gate& gate, int& freed) {
  // The guard lives in the coroutine's frame, so it is destroyed when the body finishes or when
  // the suspended frame is freed from outside.
  FreedCounter guard(&freed);
  if (kind == WaitKind::NestedSeconds) {
    co_await Seconds(0.2);
  } else {
    (void)co_await gate.reply;
  }
}

Task<void> Ticking(WaitKind kind, Gate& gate, int& ticks, int& freed) {
  // The loop has no exit, so this guard can fire only through the frame being destroyed. The
  // reference parameters point at the test's locals, which must outlive the routine.
  FreedCounter guard(&freed);
  for (;;) {
    switch (kind) {
      case WaitKind::NextFrame:
        co_await NextFrame();
        break;
      case WaitKind::Seconds:
        co_await Seconds(0.2);
        break;
      case WaitKind::Until:
        co_await Until([&gate] { return gate.open; });
        break;
      case WaitKind::Completion:
        (void)co_await gate.reply;
        break;
      case WaitKind::NestedSeconds:
      case WaitKind::NestedCompletion:
        co_await InnerWait(kind, gate, freed);
        break;
    }
    // Reached only after a wait has completed, so any growth after the end proves that the routine
    // was resumed.
    ++ticks;
  }
}

Task<void> TickEveryFrame(int& ticks, int& freed) {
  FreedCounter guard(&freed);
  for (;;) {
    co_await NextFrame();
    ++ticks;
  }
}

enum class Ending {
  StopRoutines,
  DeactivateOwnView,
  DeactivateAncestor,
  DestroyView,
  DestroyAncestor,
  DestroyComponent,
  ClearAncestorsChildren,
};
const char* Name(Ending e) {
  switch (e) {
    case Ending::StopRoutines:
      return "StopRoutines";
    case Ending::DeactivateOwnView:
      return "deactivating its view";
    case Ending::DeactivateAncestor:
      return "deactivating an ancestor";
    case Ending::DestroyView:
      return "destroying its view";
    case Ending::DestroyAncestor:
      return "destroying an ancestor";
    case Ending::DestroyComponent:
      return "destroying the component";
    case Ending::ClearAncestorsChildren:
      return "ClearChildren of an ancestor";
  }
  return "?";
}

void End(Ending e, Host& host) {
  View& own = host.view();
  // Needs two levels of views above the host. Going up to the grandparent makes sure the ending
  // has to travel through more than a direct child.
  View& ancestor = *own.parent()->parent();
  switch (e) {
    case Ending::StopRoutines:
      host.StopRoutines();
      break;
    case Ending::DeactivateOwnView:
      own.SetActive(false);
      break;
    case Ending::DeactivateAncestor:
      ancestor.SetActive(false);
      break;
    case Ending::DestroyView:
      Destroy(own);
      break;
    case Ending::DestroyAncestor:
      Destroy(ancestor);
      break;
    case Ending::DestroyComponent:
      Destroy(host);
      break;
    case Ending::ClearAncestorsChildren:
      ClearChildren(ancestor);
      break;
  }
}

// When the routine is ended: from outside any frame, from a component's Update, or from a task
// resumed earlier in the same waits step as the routine's own wait (which is then due too).
enum class When { BetweenFrames, DuringUpdate, DuringWaits };
const char* Name(When w) {
  switch (w) {
    case When::BetweenFrames:
      return "between frames";
    case When::DuringUpdate:
      return "during Update";
    case When::DuringWaits:
      return "during the waits step";
  }
  return "?";
}

Task<void> EndWhenTriggered(bool& trigger, std::function<void()> end) {
  // `trigger` is a reference to the caller's variable and is read again as the wait is polled.
  // `end` is taken by value, so the callable sits in this coroutine's frame and is still there
  // when the wait is over.
  co_await Until([&trigger] { return trigger; });
  end();
}

class RoutineTest : public testing::SceneTest {};

TEST_F(RoutineTest, EndedRoutineNeverResumesAndItsFramesAreFreedByTheEndOfTheFrame) {
  std::function<void()> duringUpdate;
  runtime.On(FrameStep::Update, [&] {
    // The slot is emptied before the call, so the action runs in one frame and not in those that
    // follow. The hook is registered once for the whole test, and each case that needs it fills
    // the slot.
    if (duringUpdate) std::exchange(duringUpdate, {})();
  });
  // Six kinds of wait, seven endings and three moments give 126 cases. They share one runtime, so
  // each case must leave it empty for the next.
  for (WaitKind kind :
       {WaitKind::NextFrame, WaitKind::Seconds, WaitKind::Until, WaitKind::Completion,
        WaitKind::NestedSeconds, WaitKind::NestedCompletion}) {
    for (Ending ending : {Ending::StopRoutines, Ending::DeactivateOwnView,
                          Ending::DeactivateAncestor, Ending::DestroyView, Ending::DestroyAncestor,
                          Ending::DestroyComponent, Ending::ClearAncestorsChildren}) {
      for (When when : {When::BetweenFrames, When::DuringUpdate, When::DuringWaits}) {
        SCOPED_TRACE(std::string(Name(kind)) + ", ended by " + Name(ending) + " " + Name(when));
        // Screen / Ancestor / Parent / Own(Host), and a bystander whose routine must run on.
        View& screen = AddScreen("Screen");
        View& own = screen.AddChild("Ancestor").AddChild("Parent").AddChild("Own");
        Host& host = own.AddComponent<Host>();
        // Some endings destroy the component, after which `host` may dangle. The weak handle tells
        // whether it can still be asked anything.
        const Weak<Component> hostAlive = host.GetWeak();
        Host& bystander = screen.AddChild("Bystander").AddComponent<Host>();

        bool trigger = false;
        // Starts at a value that `ticks` cannot have, so the comparison below also fails if the
        // ending never ran.
        int ticksAtEnd = -1;
        int ticks = 0, freed = 0, otherTicks = 0, otherFreed = 0;
        // Spawned before the routine under test, so that its wait is registered first and it can
        // end the routine within the same step.
        if (when == When::DuringWaits) {
          Spawn(EndWhenTriggered(trigger, [&] {
            ticksAtEnd = ticks;
            End(ending, host);
          }));
        }
        Gate gate;
        host.StartRoutine(Ticking(kind, gate, ticks, freed));
        bystander.StartRoutine(TickEveryFrame(otherTicks, otherFreed));
        RunFrames(2);
        // A nested wait still counts as one routine, although it has two frames.
        ASSERT_EQ(host.RunningRoutines(), 1u);
        // For a timed nested wait this also shows that two frames are too short for the 0.2
        // seconds to pass, so the routine is still suspended when it is ended.
        ASSERT_EQ(freed, 0);

        switch (when) {
          case When::BetweenFrames:
            ticksAtEnd = ticks;
            End(ending, host);
            break;
          case When::DuringUpdate:
            // Nothing is ended yet: this case and the next only arm the ending, and the single
            // frame below carries it out. In the first case it has already happened.
            duringUpdate = [&] {
              ticksAtEnd = ticks;
              End(ending, host);
            };
            break;
          case When::DuringWaits:
            trigger = true;
            break;
        }
        RunFrame();
        // One guard belongs to the routine and, for the nested kinds, another to the task it
        // awaits.
        EXPECT_EQ(freed, Nested(kind) ? 2 : 1) << "the routine's frames outlived the frame";
        if (Component* h = hostAlive.Get()) {
          EXPECT_EQ(h->RunningRoutines(), 0u);
        }
        const int ticksAfter = ticks;
        EXPECT_EQ(ticksAfter, ticksAtEnd) << "resumed after it was ended";
        gate.Release();
        RunFrames(10);
        EXPECT_EQ(ticks, ticksAfter) << "resumed after it was ended";
        // The task that carried out the ending has finished by now as well, so it adds nothing to
        // the count.
        EXPECT_EQ(runtime.scheduler().Pending(), 1u) << "only the bystander's wait is left";
        // Two frames, then one, then ten make 13, so a bystander that kept running has ticked at
        // least 12 times.
        EXPECT_GE(otherTicks, 12) << "a routine of another component was stopped too";
        EXPECT_EQ(otherFreed, 0);
        EXPECT_EQ(fake.log.Count(LogLevel::Error), 0u);

        // Ends the bystander while the counters it refers to still exist, and clears the screen
        // for the next case.
        Destroy(screen);
        RunFrame();
        EXPECT_EQ(otherFreed, 1);
        EXPECT_EQ(runtime.scheduler().Pending(), 0u);
      }
    }
  }
}

enum class SelfStop {
  StopRoutines,
  DeactivateOwnView,
  DeactivateParent,
  DestroyView,
  DestroyComponent,
  ClearParent
};

// The host is passed as a pointer and looked up after the first wait, so the routine is stopped
// from inside its own resumed body, not while it is being started.
Task<void> StopsItself(SelfStop how, bool carryOn, Host* host, bool& reachedAfter, int& freed) {
  FreedCounter guard(&freed);
  co_await NextFrame();
  View& own = host->view();
  switch (how) {
    case SelfStop::StopRoutines:
      host->StopRoutines();
      break;
    case SelfStop::DeactivateOwnView:
      own.SetActive(false);
      break;
    case SelfStop::DeactivateParent:
      own.parent()->SetActive(false);
      break;
    case SelfStop::DestroyView:
      Destroy(own);
      break;
    case SelfStop::DestroyComponent:
      Destroy(*host);
      break;
    case SelfStop::ClearParent:
      ClearChildren(*own.parent());
      break;
  }
  // The frame that is running right now has been stopped: it may still reach its next
  // suspension (or its end), but must never get past it.
  if (!carryOn) co_return;
  co_await NextFrame();
  reachedAfter = true;
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsCleanly) {
  for (SelfStop how :
       {SelfStop::StopRoutines, SelfStop::DeactivateOwnView, SelfStop::DeactivateParent,
        SelfStop::DestroyView, SelfStop::DestroyComponent, SelfStop::ClearParent}) {
    for (bool carryOn : {true, false}) {
      SCOPED_TRACE("way " + std::to_string(static_cast<int>(how)) +
                   (carryOn ? ", then waits again" : ", then returns"));
      View& screen = AddScreen("Screen");
      Host& host = screen.AddChild("Parent").AddChild("Own").AddComponent<Host>();
      bool reachedAfter = false;
      int freed = 0;
      host.StartRoutine(StopsItself(how, carryOn, &host, reachedAfter, freed));
      RunFrame();
      // The one frame resumes the routine, lets it stop itself and frees it, all before RunFrame
      // returns. A count of 2 would mean a double release.
      EXPECT_EQ(freed, 1);
      // Enough frames for the second wait to come due if it had been left registered.
      RunFrames(3);
      EXPECT_FALSE(reachedAfter);
      EXPECT_EQ(runtime.scheduler().Pending(), 0u);
      EXPECT_EQ(fake.log.Count(LogLevel::Error), 0u);
      Destroy(screen);
      RunFrame();
    }
  }
}

TEST_F(RoutineTest, RoutineOfAnInactiveComponentIsRefusedAndFreed) {
  View& screen = AddScreen("Screen");
  View& own = screen.AddChild("Own");
  own.SetActive(false);
  Host& host = own.AddComponent<Host>();
  int ticks = 0, freed = 0;
  host.StartRoutine(TickEveryFrame(ticks, freed));
  EXPECT_EQ(host.RunningRoutines(), 0u);
  EXPECT_TRUE(fake.log.Contains("Screen/Own")) << "the refusal names where it happened";
  RunFrames(3);
  EXPECT_EQ(ticks, 0);
  // The guard exists only once the body has begun, so a count of 1 means the routine got as far as
  // its first wait before its frame was dropped. The tick count stays 0 because it was not resumed
  // from there.
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
}

Task<void> FailsAfterAFrame() {
  co_await NextFrame();
  // Thrown after a suspension, so the exception comes out while the scheduler is resuming the
  // routine and no longer inside StartRoutine.
  throw std::runtime_error("no reply");
}

TEST_F(RoutineTest, FailingRoutineIsLoggedWithItsOwnerAndLeavesTheOthersRunning) {
  Host& host = AddScreen("Screen").AddComponent<Host>();
  int ticks = 0, freed = 0;
  // Started ahead of the ticking routine, so a failure that broke off the step would cost that one
  // a tick. Three frames must still give three ticks.
  host.StartRoutine(FailsAfterAFrame());
  host.StartRoutine(TickEveryFrame(ticks, freed));
  RunFrames(3);
  EXPECT_TRUE(fake.log.Contains("Host")) << ::testing::PrintToString(fake.log.Lines().size());
  EXPECT_TRUE(fake.log.Contains("no reply"));
  EXPECT_EQ(ticks, 3);
  // The failed routine no longer counts as running; the one left is the ticking one.
  EXPECT_EQ(host.RunningRoutines(), 1u);
  // The ticking routine refers to this test's locals: end it before they go.
  host.StopRoutines();
  RunFrames(1);
  EXPECT_EQ(freed, 1);
}

// Guards the end of a routine: when its frame goes, so does the view it put up.
struct RemovesOnExit {
  View* view;
  ~RemovesOnExit() { Destroy(*view); }
};

Task<void> ShowsWhileRunning(View* shown, int& freed) {
  FreedCounter counted(&freed);
  // Locals are destroyed in reverse order, so the view is removed first and the counter goes up
  // after that.
  RemovesOnExit remove{shown};
  // Endless, so the guards above run when the suspended frame is freed and at no other time.
  for (;;) co_await NextFrame();
}

// Regression: freeing the stopped routines at the end of a frame crashed when a freed frame's
// destructor stopped another routine, which was retired into the list being freed.
TEST_F(RoutineTest, FreeingAStoppedRoutineMayStopAnotherRoutine) {
  View& screen = AddScreen("Screen");
  Host& host = screen.AddChild("Owner").AddComponent<Host>();
  View& spinner = screen.AddChild("Spinner");
  Host& spinning = spinner.AddComponent<Host>();
  int spins = 0, spinnerFreed = 0, ownerFreed = 0;
  spinning.StartRoutine(TickEveryFrame(spins, spinnerFreed));
  host.StartRoutine(ShowsWhileRunning(&spinner, ownerFreed));
  RunFrame();
  // The routine is only retired here. Its frame, and with it the guard that removes the spinner,
  // waits for the end of the next frame.
  host.StopRoutines();
  RunFrame();  // freeing the owner's frame destroys the spinner, which stops its routine
  EXPECT_EQ(ownerFreed, 1);
  EXPECT_EQ(screen.Find("Spinner"), nullptr);
  EXPECT_EQ(spinnerFreed, 1) << "a routine stopped while the stopped ones are freed goes with them";
  // The spinner may have ticked once more in the frame that freed it, so the count is taken now,
  // and it must not grow from here on.
  const int spinsAfter = spins;
  RunFrames(3);
  EXPECT_EQ(spins, spinsAfter);
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
}

TEST_F(RoutineTest, ShuttingDownFreesRoutinesStoppedByOtherStoppedRoutines) {
  int spins = 0, spinnerFreed = 0, ownerFreed = 0;
  {
    // The counters are declared outside this block because the routines' guards write to them
    // while the runtime is being destroyed at its closing brace.
    VirtualClock ownClock;
    Runtime own(ownClock, fake.log);
    View& screen = AddScreen("Screen");
    View& spinner = screen.AddChild("Spinner");
    spinner.AddComponent<Host>().StartRoutine(TickEveryFrame(spins, spinnerFreed));
    Host& host = screen.AddChild("Owner").AddComponent<Host>();
    host.StartRoutine(ShowsWhileRunning(&spinner, ownerFreed));
    host.StopRoutines();  // retired into `own`, which shuts down before any frame frees it
  }
  EXPECT_EQ(ownerFreed, 1);
  EXPECT_EQ(spinnerFreed, 1);
  // This asks the fixture's runtime, since `own` is gone by now: nothing of the second runtime may
  // have been queued here.
  EXPECT_EQ(runtime.scheduler().Pending(), 0u);
}

}  // namespace
}  // namespace rorizar
