/*
 * Tests two small view helpers: ClearChildren, which empties an element but keeps it, and the
 * screenshot key, which captures the screen under a numbered name. Removal is checked both right
 * after the call and a frame later, when the scene has finished its pending destruction. The
 * screenshot tests read the names the fake app recorded.
 */
#include <gtest/gtest.h>

#include "shell/screenshot_key.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

TEST(ClearChildren, OnAnEmptyElementDoesNothingAndReturnsIt) {
  auto client = FirstStart();
  View& list = client->Find("LoginScreen")->AddChild("List");
  View& returned = ClearChildren(list);
  EXPECT_EQ(&returned, &list);
  EXPECT_TRUE(list.children().empty());
  // Nothing may be queued either, as a pending entry here could only be the list itself.
  EXPECT_EQ(client->scene->PendingDestroyCount(), 0u);
  EXPECT_FALSE(list.Destroyed());
}

TEST(ClearChildren, DestroysEveryChildAndKeepsTheParent) {
  auto client = FirstStart();
  View& list = client->Find("LoginScreen")->AddChild("List");
  // Weak references show whether the rows are really gone, which an empty child list alone would
  // not prove.
  std::vector<Weak<View>> rows;
  for (int i = 0; i < 3; ++i) {
    View& row = list.AddChild("Row" + std::to_string(i));
    row.AddChild("Caption").AddComponent<Label>();
    rows.push_back(row.GetWeak());
  }
  View& returned = ClearChildren(list);
  EXPECT_EQ(&returned, &list);
  EXPECT_TRUE(list.children().empty());
  // The rows are already unreachable before the next frame; the frame below only empties the
  // scene's queue.
  for (const auto& row : rows) EXPECT_FALSE(row);
  client->Frames(1);
  EXPECT_EQ(client->scene->PendingDestroyCount(), 0u);
  EXPECT_EQ(client->Find("LoginScreen/List"), &list);
}

TEST(MakeScreenshot, NamesEachCaptureWithItsNumberSizeAndScene) {
  auto client = Unstarted();
  // Size and scene name both go into the file name, so they are set before the first capture.
  client->fakes.app.SetScreenSize(1080, 1920);
  client->fakes.app.SetActiveSceneName("Main");
  client->scene->Start();
  client->Frames(1);
  for (int i = 0; i < 3; ++i) {
    client->PressKey(Key::Screenshot);
    // Frames between presses make each one a separate press with its own number.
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

// Two digits are a minimum width, not a limit: 7 becomes 07, while 100 keeps all three digits.
TEST(MakeScreenshot, CountsPastTwoDigits) {
  EXPECT_EQ(MakeScreenshotByMouseClick::ScreenshotName(100, 390, 844, "Main"),
            "Screenshot100_390x844__SceneIDMain.png");
  EXPECT_EQ(MakeScreenshotByMouseClick::ScreenshotName(7, 720, 1280, "Demo"),
            "Screenshot07_720x1280__SceneIDDemo.png");
}

}  // namespace
}  // namespace rorizar::shell_test
