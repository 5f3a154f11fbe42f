/*
 * Follows the pop-up through simulated time: a message activates the panel and its canvas, fades
 * it in, holds it until the display time counted from the call is up, then fades it out and puts
 * it away. Each message runs its own routine, and overlapping ones act on the same panel, while a
 * tap stops them and fades the panel out sooner. Tests note the runtime's time at the call and
 * step frames up to an offset from it. The creation tests use an unstarted client, because they
 * need to act before or right at the start of the scene.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// The pop-up of the current scene, as the screens find it.
PopUp* CurrentPopUp() {
  Scene* scene = Scene::Current();
  return scene != nullptr ? PopUp::InstanceIn(*scene) : nullptr;
}

// Gives each test a started client with no message up yet. RunUntilTime stops at the first frame
// that reaches the target, so it may overshoot by part of a frame; its 1e-9 tolerance keeps
// rounding in the summed frame times from costing one frame more.
class PopUpTest : public ::testing::Test {
 protected:
  PopUpTest() : client(FirstStart()), popUp(Panel(*client)) {}

  float Alpha() { return client->Get<FadeGroup>("PopUp")->alpha; }
  bool CanvasOn() { return client->Get<Canvas>("PopUp")->enabled; }
  bool Shown() { return client->Visible("PopUp"); }
  // Runs frames until `seconds` have passed since `since`.
  void RunUntilTime(double since, double seconds) {
    while (client->runtime.Time() < since + seconds - 1e-9) client->Frames(1);
  }

  // Must stay declared before popUp: members are initialised in declaration order, and popUp is
  // bound to a component inside this client.
  std::unique_ptr<ClientHarness> client;
  PopUp& popUp;
};

TEST_F(PopUpTest, StartsHiddenAndIsTheInstance) {
  client->Frames(5);
  EXPECT_EQ(CurrentPopUp(), &popUp);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(CanvasOn());
  EXPECT_EQ(Alpha(), 0.0f);
  // The tap that dismisses it is a button on the panel itself.
  EXPECT_NE(client->Get<Button>("PopUp"), nullptr);
}

TEST_F(PopUpTest, TheDefaultDisplayFadesInWaitsAndFadesOut) {
  // The times below are built on 2 s, so a changed default stops the test here rather than failing
  // it at some later step.
  ASSERT_EQ(popUp.defaultTimeToShow, 2.0f);
  const double shownAt = client->runtime.Time();
  popUp.ShowMessage("Неверный код");
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(CanvasOn());
  EXPECT_EQ(client->Text("PopUp/Message"), "Неверный код");

  // Partway through the fade-in; by 0.25 s it has to be complete.
  RunUntilTime(shownAt, 0.15);
  EXPECT_GT(Alpha(), 0.3f);
  EXPECT_LT(Alpha(), 1.0f) << "it appeared at once instead of fading in";
  RunUntilTime(shownAt, 0.25);
  EXPECT_EQ(Alpha(), 1.0f);

  RunUntilTime(shownAt, 2.0);
  EXPECT_EQ(Alpha(), 1.0f) << "the fade-out began before the display time was up";
  RunUntilTime(shownAt, 2.15);
  EXPECT_LT(Alpha(), 1.0f) << "the fade-out did not begin about 2 s after the call";
  EXPECT_GT(Alpha(), 0.0f);
  // The wait can end up to one frame after 2.0 s, hence kFrame, and the fade-out then gets 0.35 s
  // to finish.
  RunUntilTime(shownAt, 2.0 + kFrame + 0.35);
  EXPECT_EQ(Alpha(), 0.0f);

  // Faded out, it is put away: a transparent panel left active would take the next tap meant for
  // whatever lies under it.
  client->Frames(1);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(CanvasOn());
  EXPECT_EQ(Alpha(), 0.0f);
  EXPECT_EQ(popUp.RunningRoutines(), 0u);
}

TEST_F(PopUpTest, AnOvertakenDisplayLeavesTheLaterMessageUp) {
  const double firstAt = client->runtime.Time();
  popUp.ShowMessage("Неверный код");
  RunUntilTime(firstAt, 1.0);
  popUp.ShowMessage("Автоматы рядом не найдены", 5);
  // The first display's fade-out runs over the second message, as it always has, but its end
  // must not put the panel away while the second display still runs.
  RunUntilTime(firstAt, 2.0 + kFrame + 0.35 + 2 * kFrame);
  // The first display is over by now, at about 2.35 s, while the second lasts until 6.0 s. Only
  // the panel and the text are checked, as the first fade-out has already changed the opacity.
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(CanvasOn());
  EXPECT_EQ(client->Text("PopUp/Message"), "Автоматы рядом не найдены");
  // The second display counts from its own call: 1.0 + 5.0 = 6.0 s after the first, then a frame,
  // the fade and two spare frames for putting the panel away.
  RunUntilTime(firstAt, 1.0 + 5.0 + kFrame + 0.35 + 2 * kFrame);
  EXPECT_FALSE(Shown());
}

TEST_F(PopUpTest, TheGivenTimeReplacesTheDefault) {
  const double shownAt = client->runtime.Time();
  popUp.ShowMessage("Автоматы рядом не найдены", 5);
  // With the default of 2 s the panel would be transparent long before this point.
  RunUntilTime(shownAt, 5.0);
  EXPECT_EQ(Alpha(), 1.0f);
  RunUntilTime(shownAt, 5.0 + kFrame + 0.35);
  EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(PopUpTest, ATapFadesItOutAndCancelsTheWait) {
  popUp.ShowMessage("Сессия истекла");
  client->RunFor(0.5);
  ASSERT_EQ(Alpha(), 1.0f);

  client->Tap("PopUp");
  const double tappedAt = client->runtime.Time();
  // The tap ends the display routine at once, yet the panel is still fading below, so that fade is
  // not counted among the routines.
  EXPECT_EQ(popUp.RunningRoutines(), 0u);
  RunUntilTime(tappedAt, 0.05);
  EXPECT_LT(Alpha(), 1.0f);
  EXPECT_TRUE(Shown());
  // A tap clears the panel within 0.1 s, sooner than the end of a normal display.
  RunUntilTime(tappedAt, 0.1);
  EXPECT_EQ(Alpha(), 0.0f);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(CanvasOn());
  // Runs well past 2 s after the message, when the cancelled display would have begun its own
  // fade-out.
  client->RunFor(3);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(PopUpTest, ATapWhileFadingInLeavesItTransparent) {
  popUp.ShowMessage("Сессия истекла");
  // Two frames leave the fade-in unfinished, so the tap has to stop a fade that is still rising.
  client->Frames(2);
  client->Tap("PopUp");
  client->RunFor(0.5);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Alpha(), 0.0f) << "the stopped display's fade-in kept raising the hidden panel";

  // So the next message fades in rather than appearing at full opacity.
  popUp.ShowMessage("Снова");
  client->Frames(1);
  EXPECT_LT(Alpha(), 0.5f);
}

TEST_F(PopUpTest, AMessageRightAfterATapIsShownInFull) {
  popUp.ShowMessage("Первое");
  client->RunFor(0.5);
  client->Tap("PopUp");
  // After a single frame the tap's fade and hide are still due, and the next message has to call
  // them off.
  client->Frames(1);
  const double shownAt = client->runtime.Time();
  popUp.ShowMessage("Второе");
  RunUntilTime(shownAt, 1.0);
  EXPECT_TRUE(Shown()) << "the dismissed message's hide switched the new one off";
  EXPECT_EQ(Alpha(), 1.0f);
  EXPECT_EQ(client->Text("PopUp/Message"), "Второе");
}

TEST(PopUpCreation, AMessageInTheFirstFramesOutlivesTheHideAtCreation) {
  auto client = Unstarted();
  client->scene->Start();
  // Called after the start but before any frame, while the pop-up's own hiding at creation may
  // still be pending. One second later the default display is in its hold, so the panel must be
  // fully opaque.
  Panel(*client).ShowMessage("Сразу");
  client->RunFor(1);
  EXPECT_TRUE(client->Visible("PopUp"));
  EXPECT_EQ(client->Get<FadeGroup>("PopUp")->alpha, 1.0f);
}

TEST_F(PopUpTest, ASecondMessageIsEndedByTheFirstDisplaysFadeOut) {
  const double firstAt = client->runtime.Time();
  popUp.ShowMessage("Первое");
  RunUntilTime(firstAt, 1.0);
  popUp.ShowMessage("Второе");
  EXPECT_EQ(client->Text("PopUp/Message"), "Второе");
  // Both displays run side by side: the first is due to fade at 2.0 s, the second at 1.0 + 2.0 =
  // 3.0 s.
  EXPECT_EQ(popUp.RunningRoutines(), 2u) << "the new message stopped the running display";

  RunUntilTime(firstAt, 2.0);
  EXPECT_EQ(Alpha(), 1.0f);
  EXPECT_EQ(client->Text("PopUp/Message"), "Второе");
  RunUntilTime(firstAt, 2.0 + kFrame + 0.35);
  EXPECT_EQ(Alpha(), 0.0f) << "the first display's fade-out should end the second message";
  // The second routine is still waiting behind a transparent panel; it ends after its own fade,
  // before 3.5 s.
  EXPECT_EQ(popUp.RunningRoutines(), 1u);
  RunUntilTime(firstAt, 3.5);
  EXPECT_EQ(Alpha(), 0.0f);
  EXPECT_EQ(popUp.RunningRoutines(), 0u);
}

TEST(PopUpInstance, ASecondPopUpRemovesItselfAndMessagesGoToTheFirst) {
  auto client = Unstarted();
  auto extra = std::make_unique<View>("OtherPopUp");
  extra->AddComponent<Canvas>();
  extra->AddComponent<FadeGroup>();
  extra->AddChild("Message").AddComponent<Label>();
  auto& second = extra->AddComponent<PopUp>();
  second.message = extra->Find("Message")->GetComponent<Label>()->WeakAs(
      extra->Find("Message")->GetComponent<Label>());
  // Added before the start, so both pop-ups come to life in the same start and one has to give
  // way.
  client->scene->AddRoot(std::move(extra), Scene::RootKind::Overlay);
  client->scene->Start();

  PopUp& first = Panel(*client);
  EXPECT_EQ(CurrentPopUp(), &first);
  EXPECT_EQ(client->scene->FindRoot("OtherPopUp"), nullptr);
  // One frame lets the removal finish before the scene is searched for what is left.
  client->Frames(1);
  EXPECT_EQ(client->scene->FindAll<PopUp>().size(), 1u);

  CurrentPopUp()->ShowMessage("Куда?");
  EXPECT_EQ(client->Text("PopUp/Message"), "Куда?");
  EXPECT_TRUE(client->Visible("PopUp"));
}

TEST(PopUpInstance, APopUpAddedLaterRemovesItselfToo) {
  auto client = FirstStart();
  auto& root =
      client->scene->AddRoot(std::make_unique<View>("LatePopUp"), Scene::RootKind::Overlay);
  // Taken before the component is added, because adding it destroys the view. The weak reference
  // can then be tested where root may no longer be used.
  Weak<View> late = root.GetWeak();
  root.AddComponent<PopUp>();
  EXPECT_FALSE(late) << "the late pop-up kept its panel";
  EXPECT_EQ(CurrentPopUp(), &Panel(*client));
}

}  // namespace
}  // namespace rorizar::shell_test
