/*
 * Follows push registration from the dependency check made as the scene starts to the tokens and
 * messages that arrive later. The fake's status is set before Start, since the check happens
 * there, and the answer is handled in a later frame on the UI thread. A good answer brings one
 * token handler, one message handler and one topic, while a bad one leaves only a log line. The
 * remaining tests raise events on the fake and check that they change nothing they should not.
 */
#include <gtest/gtest.h>

#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

TEST(PushRegistration, UnavailableDependenciesAreLoggedAndTheClientWorksOn) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::UnavailableDisabled);
  client->scene->Start();
  client->Frames(1);

  EXPECT_EQ(client->fakes.push.Checks(), 1u);
  EXPECT_TRUE(client->fakes.log.Contains("UnavailableDisabled"));
  // With no handlers and no topic nothing can arrive later, and the client still reaches its first
  // screen.
  EXPECT_EQ(client->fakes.push.TokenHandlers(), 0u);
  EXPECT_EQ(client->fakes.push.MessageHandlers(), 0u);
  EXPECT_TRUE(client->fakes.push.Topics().empty());
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
}

TEST(PushRegistration, AvailableDependenciesSubscribeBothHandlersAndTheTopic) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::Available);
  client->scene->Start();
  // Subscribing inside Start would mean the answer was handled before the scene had finished
  // starting.
  EXPECT_EQ(client->fakes.push.TokenHandlers(), 0u) << "the answer came inside the call";
  client->Frames(1);

  EXPECT_EQ(client->fakes.push.TokenHandlers(), 1u);
  EXPECT_EQ(client->fakes.push.MessageHandlers(), 1u);
  EXPECT_EQ(client->fakes.push.Topics(), std::vector<std::string>{"/topics/active_users"});
}

TEST(PushRegistration, AnAnswerGivenOnAWorkerIsTakenInOnTheUiThread) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::Available);
  client->fakes.push.HoldAnswers(true);
  client->scene->Start();
  // An open answer must not hold the client up: frames run and the sign-in screen is there.
  client->Frames(3);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
  EXPECT_EQ(client->fakes.push.TokenHandlers(), 0u);

  client->fakes.push.AnswerHeldOnWorker();
  // The worker only hands the answer over. The handlers appear in the next frame, when the UI
  // thread takes it in.
  EXPECT_EQ(client->fakes.push.TokenHandlers(), 0u) << "the manager ran on the worker";
  client->Frames(1);
  EXPECT_EQ(client->fakes.push.TokenHandlers(), 1u);
  EXPECT_EQ(client->fakes.push.MessageHandlers(), 1u);
  EXPECT_EQ(client->fakes.push.Topics(), std::vector<std::string>{"/topics/active_users"});
}

TEST(PushRegistration, ATokenIsAnnouncedButNeverWritten) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::Available);
  client->scene->Start();
  client->Frames(1);
  client->fakes.push.RaiseToken("device-token-5f2a9c");
  client->Frames(1);

  EXPECT_TRUE(client->fakes.log.Contains("Received Registration Token: "));
  // The log tells that a token came but must not hold its value.
  EXPECT_FALSE(client->fakes.log.Contains("device-token-5f2a9c"));
}

TEST(PushRegistration, AMessageChangesNothing) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::Available);
  // A stored session puts the client on the home screen, so there is a session and a screen for
  // the message to disturb.
  client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  client->scene->Start();
  client->Frames(1);
  ASSERT_EQ(client->fakes.push.MessageHandlers(), 1u);
  AppManager& manager = Manager(*client);
  // These are copies made after the start and before the message, so that any difference found
  // later is the message's doing.
  const UserInfo session = manager.State().userInfo;
  const auto store = client->fakes.store.Values();
  const auto logLines = client->fakes.log.Lines().size();

  PushMessage message;
  message.notificationTitle = "Скидка";
  message.notificationBody = "Вода за полцены";
  message.from = "/topics/active_users";
  message.link = "https://example.org/sale";
  // The data names a screen index, which must not lead to a switch.
  message.data = {{"screen", "4"}};
  client->fakes.push.RaiseMessage(message);
  client->Frames(2);

  EXPECT_EQ(manager.activeScreenIndex, Screen::Home);
  EXPECT_EQ(manager.State().userInfo, session);
  EXPECT_EQ(client->fakes.store.Values(), store);
  EXPECT_EQ(client->fakes.log.Lines().size(), logLines);
  EXPECT_FALSE(client->Visible("PopUp"));
}

TEST(PushRegistration, EventsAfterTheManagerIsGoneDoNothing) {
  auto client = Unstarted();
  client->fakes.push.SetStatus(PushDependencyStatus::Available);
  client->scene->Start();
  client->Frames(1);
  ASSERT_EQ(client->fakes.push.TokenHandlers(), 1u);
  // Destroys the manager with its scene while the fake lives on, so the events below are raised
  // with nobody left to receive them.
  client->scene.reset();
  // Counted after the teardown, so that lines written during it do not matter.
  const auto logLines = client->fakes.log.Lines().size();

  client->fakes.push.RaiseToken("device-token-late");
  client->fakes.push.RaiseMessage(PushMessage{});
  // Also runs whatever was queued for the UI thread, where a late callback into the manager would
  // show up.
  client->fakes.push.DeliverCompletions();
  EXPECT_EQ(client->fakes.log.Lines().size(), logLines);
}

}  // namespace
}  // namespace rorizar::shell_test
