/*
 * Checks how a screen's coroutine copes when what it needs from the scene is not there. A wait cut
 * off because the scene goes must end quietly, while a service missing from a scene that still
 * stands must be reported as a failure. The first test does this with the client's own screens and
 * held network replies, the others with a small component in a bare scene without the client's
 * layout.
 */
#include "shell/screen_context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/waits.hpp"
#include "shell/app_state.hpp"
#include "tests/unit/shell/shell_fixture.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar::shell_test {
namespace {

std::size_t Errors(const fakes::FakeLog& log) {
  return log.Count(LogLevel::Error);
}

// A screen whose sequence is waiting for its reply when the scene goes (the app quits, a test
// ends) finishes without a word: nothing went wrong, there is simply nowhere to put the reply.
TEST(ScreenContext, ASequenceCutOffByTheSceneGoingEndsWithoutAnError) {
  struct Case {
    std::int32_t screen;
    const char* waitingFor;
  };
  for (const Case& c :
       {Case{Screen::CityChoice, "/api/v1/regions"}, Case{Screen::Home, "/api/v1/user"},
        Case{Screen::Specials, "/api/v1/stocks"}}) {
    SCOPED_TRACE(ScreenName(c.screen));
    auto client = Unstarted();
    // Every request is answered at first, so start-up is finished before any reply is held back.
    client->fakes.http.SetHandler([](const HttpRequest&) { return fakes::FakeHttp::Ok("{}"); });
    client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
    client->scene->Start();
    // A signed-in client starts at home, so without this detour the Home case would switch to the
    // screen already shown and not activate it.
    Manager(*client).SwitchScreen(Screen::Settings);
    client->Frames(3);
    client->fakes.http.HoldAll(true);
    // Cleared after the hold begins, so the requests found below come from the switch under test
    // and are still unanswered.
    client->fakes.http.ClearSent();
    Manager(*client).SwitchScreen(c.screen);
    client->Frames(3);
    const std::string url = std::string("http://127.0.0.1:8080") + c.waitingFor;
    // Without a request in flight there would be no sequence to cut off, and the error check would
    // prove nothing.
    ASSERT_FALSE(client->fakes.http.SentTo(url).empty()) << "the screen sent nothing to " << url;
    const std::size_t errorsBefore = Errors(client->fakes.log);

    // The order matters: the scene goes first, then the replies are released and delivered to
    // sequences that have lost their screen.
    client->scene.reset();
    client->fakes.http.ReleaseAll();
    client->fakes.http.DeliverCompletions();
    EXPECT_EQ(Errors(client->fakes.log), errorsBefore) << client->fakes.log.Lines().back().second;
  }
}

// A controller of its own, so that the context is seen from a screen that is not the client's.
class Sequencer final : public Component {
  RORIZAR_COMPONENT(Sequencer)
 public:
  Task<void> WaitForTheCustomer() {
    const ScreenContext ctx(*this);
    Task<void> next = ctx.State().Next(SharedRecord::Customer);
    // The wait goes through Step, which ties it to the scene: if the scene goes before the
    // customer record changes, the line after it is not reached.
    co_await ctx.Step(std::move(next));
    heard = true;
  }
  bool heard = false;
  Task<void> ReachForTheManager() {
    (void)ScreenContext(*this).Manager();
    co_return;
  }
};

using ScreenContextScene = testing::SceneTest;

TEST_F(ScreenContextScene, FindingGivesNothingWhereAServiceIsMissing) {
  auto& sequencer = AddScreen("S").AddComponent<Sequencer>();
  const ScreenContext ctx(sequencer);
  EXPECT_FALSE(ctx.SceneGoing());
  // The Find calls return null for a missing service, whereas Manager(), used by
  // ReachForTheManager, fails the sequence.
  EXPECT_EQ(ctx.FindManager(), nullptr);
  // What the app owns is there without any layout.
  EXPECT_NE(ctx.FindWeb(), nullptr);
  EXPECT_NE(ctx.FindState(), nullptr);
  EXPECT_NE(ctx.FindCatalogue(), nullptr);
  EXPECT_EQ(ctx.FindPopUp(), nullptr);
}

TEST_F(ScreenContextScene, AMissingServiceInAStandingSceneFailsTheSequenceWithAMessage) {
  auto& sequencer = AddScreen("S").AddComponent<Sequencer>();
  // The failure is in the log with no frame run, because the sequence starts inside Spawn and has
  // nothing to wait for.
  Spawn(sequencer.ReachForTheManager());
  EXPECT_TRUE(fake.log.Contains("Unhandled failure in a task: the scene has no AppManager"));
}

TEST_F(ScreenContextScene, AWaitForAChangeEndsQuietlyWhenTheSceneGoes) {
  auto& sequencer = AddScreen("S").AddComponent<Sequencer>();
  const ScreenContext kept(sequencer);
  Spawn(sequencer.WaitForTheCustomer());
  RunFrames(3);
  EXPECT_EQ(runtime.SpawnedCount(), 1u) << "the wait ended with no change";

  // Replaces the scene and takes the sequencer with it. The kept context must still answer, with
  // SceneGoing true and a null state.
  NewScene();
  EXPECT_TRUE(kept.SceneGoing());
  EXPECT_EQ(kept.FindState(), nullptr);
  // Gives the cut-off sequence frames in which to unwind before the tasks are counted.
  RunFrames(2);
  EXPECT_EQ(runtime.SpawnedCount(), 0u) << "the sequence still waits in a scene that went";
  EXPECT_EQ(fake.log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace rorizar::shell_test
