#include <gtest/gtest.h>

#include "shell/display_info_from_store.hpp"
#include "shell/reset_position_on_start.hpp"
#include "shell/screenshot_key.hpp"
#include "shell/scroll_resetter.hpp"
#include "shell/transform_extensions.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

TEST(ClearChildren, OnAnEmptyElementDoesNothingAndReturnsIt) {
  auto client = FirstStart();
  View& list = client->Find("LoginScreen")->AddChild("List");
  View& returned = TransformExtensions::ClearChildren(list);
  EXPECT_EQ(&returned, &list);
  EXPECT_TRUE(list.children().empty());
  EXPECT_EQ(client->scene->PendingDestroyCount(), 0u);
  EXPECT_FALSE(list.Destroyed());
}

TEST(ClearChildren, DestroysEveryChildAndKeepsTheParent) {
  auto client = FirstStart();
  View& list = client->Find("LoginScreen")->AddChild("List");
  std::vector<Weak<View>> rows;
  for (int i = 0; i < 3; ++i) {
    View& row = list.AddChild("Row" + std::to_string(i));
    row.AddChild("Caption").AddComponent<Label>();
    rows.push_back(row.GetWeak());
  }
  View& returned = TransformExtensions::ClearChildren(list);
  EXPECT_EQ(&returned, &list);
  EXPECT_TRUE(list.children().empty());
  for (const auto& row : rows) EXPECT_FALSE(row);
  client->Frames(1);
  EXPECT_EQ(client->scene->PendingDestroyCount(), 0u);
  EXPECT_EQ(client->Find("LoginScreen/List"), &list);
}

TEST(ScrollReseter, PutsTheContentBackEachTimeItIsShown) {
  auto client = FirstStart();
  View& content = client->Find("LoginScreen")->AddChild("Content");
  content.SetLocalPosition({0, -420});
  content.AddComponent<ScrollReseter>();
  EXPECT_EQ(content.localPosition(), (Vec2{0, 0}));

  content.SetLocalPosition({12, -300});
  client->Frames(3);
  EXPECT_EQ(content.localPosition(), (Vec2{12, -300})) << "reset while it stayed shown";

  // Hidden with its screen and shown again.
  Manager(*client).SwitchScreen(Screen::CityChoice);
  EXPECT_EQ(content.localPosition(), (Vec2{12, -300}));
  Manager(*client).SwitchScreen(Screen::PhoneEntry);
  EXPECT_EQ(content.localPosition(), (Vec2{0, 0}));
}

TEST(ResetPositionOnStart, ResetsOnceAtItsFirstFrame) {
  auto client = FirstStart();
  View& content = client->Find("LoginScreen")->AddChild("Content");
  content.SetLocalPosition({5, 7});
  content.AddComponent<ResetPositionOnStart>();
  EXPECT_EQ(content.localPosition(), (Vec2{5, 7}));
  client->Frames(1);
  EXPECT_EQ(content.localPosition(), (Vec2{0, 0}));

  content.SetLocalPosition({5, 7});
  content.SetActive(false);
  content.SetActive(true);
  client->Frames(3);
  EXPECT_EQ(content.localPosition(), (Vec2{5, 7}));
}

TEST(DisplayInfoFromStore, ShowsTheStoredTextAtEveryActivationOfItsScreen) {
  auto client = FirstStart();
  View& line = client->Find("CodeScreen")->AddChild("ShownPhone");
  line.AddComponent<Label>().text = "";
  line.AddComponent<DisplayInfoFromStore>().store_key = "phoneToShow";
  client->fakes.store.SetString("phoneToShow", "+ 7 (900) 123-45-67");
  Manager(*client).SwitchScreen(Screen::Code);
  EXPECT_EQ(client->Text("CodeScreen/ShownPhone"), "+ 7 (900) 123-45-67");

  Manager(*client).SwitchScreen(Screen::PhoneEntry);
  client->fakes.store.SetString("phoneToShow", "+ 7 (900) 000-00-01");
  EXPECT_EQ(client->Text("CodeScreen/ShownPhone"), "+ 7 (900) 123-45-67");
  Manager(*client).SwitchScreen(Screen::Code);
  EXPECT_EQ(client->Text("CodeScreen/ShownPhone"), "+ 7 (900) 000-00-01");
}

TEST(DisplayInfoFromStore, AMissingKeyKeepsTheLabelsText) {
  auto client = FirstStart();
  View& line = client->Find("LoginScreen")->AddChild("Line");
  line.AddComponent<Label>().text = "из макета";
  auto& display = line.AddComponent<DisplayInfoFromStore>();
  display.store_key = "phoneNumber";
  line.SetActive(false);
  line.SetActive(true);
  EXPECT_EQ(client->Text("LoginScreen/Line"), "из макета");

  client->fakes.store.SetString("phoneNumber", "79001234567");
  line.SetActive(false);
  line.SetActive(true);
  EXPECT_EQ(client->Text("LoginScreen/Line"), "79001234567");
}

TEST(DisplayInfoFromStore, ALabelSetByTheLayoutIsUsedInsteadOfItsOwn) {
  auto client = FirstStart();
  client->fakes.store.SetString("phoneToShow", "+ 7 (900) 123-45-67");
  View& screen = *client->Find("LoginScreen");
  Label& target = screen.AddChild("Target").AddComponent<Label>();
  View& holder = screen.AddChild("Holder");
  holder.SetActive(false);
  Label& own = holder.AddComponent<Label>();
  auto& display = holder.AddComponent<DisplayInfoFromStore>();
  display.text = target.WeakAs(&target);
  display.store_key = "phoneToShow";
  holder.SetActive(true);
  EXPECT_EQ(target.text, "+ 7 (900) 123-45-67");
  EXPECT_EQ(own.text, "");
}

TEST(MakeScreenshot, NamesEachCaptureWithItsNumberSizeAndScene) {
  auto client = Unstarted();
  client->fakes.app.SetScreenSize(1080, 1920);
  client->fakes.app.SetActiveSceneName("Main");
  client->scene->Start();
  client->Frames(1);
  for (int i = 0; i < 3; ++i) {
    client->PressKey(Key::Screenshot);
    client->Frames(2);
  }
  const std::vector<std::string> expected = {"Screenshot01_1080x1920__SceneIDMain.png",
                                             "Screenshot02_1080x1920__SceneIDMain.png",
                                             "Screenshot03_1080x1920__SceneIDMain.png"};
  EXPECT_EQ(client->fakes.app.Screenshots(), expected);
}

TEST(MakeScreenshot, OtherKeysTakeNoCapture) {
  auto client = FirstStart();
  client->PressKey(Key::Enter);
  client->Back();
  client->Frames(3);
  EXPECT_TRUE(client->fakes.app.Screenshots().empty());
}

TEST(MakeScreenshot, CountsPastTwoDigits) {
  EXPECT_EQ(MakeScreenshotByMouseClick::ScreenshotName(100, 390, 844, "Main"),
            "Screenshot100_390x844__SceneIDMain.png");
  EXPECT_EQ(MakeScreenshotByMouseClick::ScreenshotName(7, 720, 1280, "Demo"),
            "Screenshot07_720x1280__SceneIDDemo.png");
}

}  // namespace
}  // namespace rorizar::shell_test
