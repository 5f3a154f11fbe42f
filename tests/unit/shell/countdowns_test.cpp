/*
 * Runs the two countdowns, for the next code and the next SMS, inside a whole client and checks
 * the manager's fields and the label texts after real frames. Tests set a countdown directly on
 * the manager and then advance virtual time, mostly by one frame, since both the fields and the
 * labels are updated by the frame. Labels are checked on hidden screens as well, because the
 * countdowns do not depend on the screen shown.
 */
#include <gtest/gtest.h>

#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

constexpr float kFrameF = static_cast<float>(kFrame);

// Sets a countdown so that the next frame leaves exactly `seconds` on it.
void LeaveAfterNextFrame(float& countdown, float seconds) {
  // The next frame takes its own length off first, so it is added in advance. Float rounding can
  // leave a tiny difference, hence the tolerance where the value itself is compared.
  countdown = seconds + kFrameF;
}

struct ResetCase {
  float remaining;
  std::int32_t attempts;
  std::int32_t expected;
};

class AttemptsReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(AttemptsReset, HappensOnlyInTheLastSecondOfALockoutAfterFiveAttempts) {
  const ResetCase& c = GetParam();
  auto client = FirstStart();
  AppManager& manager = Manager(*client);
  manager.codeAttempts = c.attempts;
  LeaveAfterNextFrame(manager.timeBeforeNextCodeSend, c.remaining);
  client->Frames(1);
  EXPECT_NEAR(manager.timeBeforeNextCodeSend, c.remaining, 1e-5);
  EXPECT_EQ(manager.codeAttempts, c.expected);
}

// Attempts clear only if the wait left is between one half and one second and the count is exactly
// five: 0.51 and 0.99 clear, 1.2 and 0.3 do not, and neither do four or six attempts at 0.7.
INSTANTIATE_TEST_SUITE_P(Table, AttemptsReset,
                         ::testing::Values(ResetCase{0.7f, 5, 0}, ResetCase{0.51f, 5, 0},
                                           ResetCase{0.99f, 5, 0}, ResetCase{1.2f, 5, 5},
                                           ResetCase{0.3f, 5, 5}, ResetCase{0.7f, 4, 4},
                                           ResetCase{0.7f, 6, 6}));

TEST(CodeLockout, ShowsItsTextInTheCurrentLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"Russian", "Повторный ввод кода возможен \nчерез 60 c."},
      {"English", "You can enter the code again\nin 60 s."}};
  for (const auto& [language, text] : cases) {
    auto client = FirstStart(language);
    AppManager& manager = Manager(*client);
    // 59.6 is shown as 60, so the text also proves rounding rather than truncation.
    LeaveAfterNextFrame(manager.timeBeforeNextCodeSend, 59.6f);
    client->Frames(1);
    EXPECT_TRUE(client->Find("CodeScreen/CodeTimer")->activeSelf()) << language;
    EXPECT_EQ(client->Text("CodeScreen/CodeTimer"), text) << language;
  }
}

TEST(CodeLockout, ReopensSendingInTheFirstFrameAtOrBelowZero) {
  auto client = FirstStart();
  AppManager& manager = Manager(*client);
  manager.codeSendAllwed = false;
  manager.codeAttempts = 5;
  // One and a half frames: the first frame leaves half a frame, still positive, so sending stays
  // closed and the label rounds to 0. The second leaves minus half a frame and opens it.
  manager.timeBeforeNextCodeSend = 1.5f * kFrameF;

  client->Frames(1);
  EXPECT_FALSE(manager.codeSendAllwed);
  EXPECT_EQ(client->Text("CodeScreen/CodeTimer"), "Повторный ввод кода возможен \nчерез 0 c.");
  EXPECT_TRUE(client->Find("CodeScreen/CodeTimer")->activeSelf());

  client->Frames(1);
  EXPECT_TRUE(manager.codeSendAllwed);
  EXPECT_FALSE(client->Find("CodeScreen/CodeTimer")->activeSelf());
  // Counting goes on below zero, and sending stays open every such frame.
  manager.codeSendAllwed = false;
  // From minus half a frame, three more frames lead to about minus three and a half, which is
  // below the bound checked last.
  client->Frames(3);
  EXPECT_TRUE(manager.codeSendAllwed);
  EXPECT_LT(manager.timeBeforeNextCodeSend, -3 * kFrameF);
}

TEST(CodeLockout, AFullLockoutCountsDownInFrameTime) {
  auto client = FirstStart();
  AppManager& manager = Manager(*client);
  manager.codeSendAllwed = false;
  manager.codeAttempts = 5;
  manager.timeBeforeNextCodeSend = manager.timeDelay;

  client->RunFor(30);
  EXPECT_FALSE(manager.codeSendAllwed);
  EXPECT_EQ(client->Text("CodeScreen/CodeTimer"), "Повторный ввод кода возможен \nчерез 30 c.");
  EXPECT_EQ(manager.codeAttempts, 5);
  // About 30 s are left at this point, so a limit of 31 s allows for the end of the wait plus a
  // margin.
  EXPECT_TRUE(client->RunUntil([&] { return manager.codeSendAllwed; }, 31));
  EXPECT_NEAR(client->runtime.Time(), 60 + kFrame, 2 * kFrame);
  EXPECT_EQ(manager.codeAttempts, 0) << "the attempts were not cleared before sending reopened";
}

struct ResendCase {
  const char* language;
  const char* text;
};

class ResendLabels : public ::testing::TestWithParam<ResendCase> {};

TEST_P(ResendLabels, ShowTheRoundedWaitOnBothScreensInTheCurrentLanguage) {
  const ResendCase& c = GetParam();
  auto client = FirstStart(c.language);
  AppManager& manager = Manager(*client);
  LeaveAfterNextFrame(manager.timeBeforePhoneSend, 59.6f);
  client->Frames(1);

  for (const char* path : {"LoginScreen/PhoneTimer", "CodeScreen/PhoneTimer"}) {
    // `activeSelf` looks at the label alone. The code screen is hidden here, so a visibility check
    // would fail for its label.
    EXPECT_TRUE(client->Find(path)->activeSelf()) << path;
    EXPECT_EQ(client->Text(path), c.text) << path;
  }
  EXPECT_TRUE(client->Visible("LoginScreen/PhoneTimer"));

  // 61 s is enough to use up the 59.6 s left; the labels go off in the frame that reaches zero or
  // less.
  client->RunUntil([&] { return manager.timeBeforePhoneSend <= 0; }, 61);
  EXPECT_FALSE(client->Find("LoginScreen/PhoneTimer")->activeSelf());
  EXPECT_FALSE(client->Find("CodeScreen/PhoneTimer")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResendLabels,
    ::testing::Values(ResendCase{"Russian", "Повторная отправка СМС возможна \nчерез 60 c."},
                      ResendCase{"English", "You can request a new SMS\nin 60 s."}),
    [](const auto& info) { return std::string(info.param.language); });

TEST(ResendLabels, RoundHalvesAwayFromZero) {
  struct Case {
    float remaining;
    const char* shown;
  };
  auto client = FirstStart();
  AppManager& manager = Manager(*client);
  // 0.5 is the telling case: rounding halves to even would show 0, while 1.5 gives 2 under either
  // rule.
  for (const Case& c : {Case{59.4f, "59"}, Case{0.5f, "1"}, Case{0.49f, "0"}, Case{1.5f, "2"}}) {
    LeaveAfterNextFrame(manager.timeBeforePhoneSend, c.remaining);
    client->Frames(1);
    EXPECT_EQ(client->Text("LoginScreen/PhoneTimer"),
              std::string("Повторная отправка СМС возможна \nчерез ") + c.shown + " c.")
        << c.remaining;
  }
}

TEST(Countdowns, RunOnWhateverScreenIsShown) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Specials);
  manager.timeBeforePhoneSend = 2;
  manager.timeBeforeNextCodeSend = 3;
  client->RunFor(1);
  EXPECT_NEAR(manager.timeBeforePhoneSend, 1, 1e-4);
  EXPECT_NEAR(manager.timeBeforeNextCodeSend, 2, 1e-4);
  // The label's text is kept current although its screen is hidden, so it is already right when
  // the screen is opened.
  EXPECT_EQ(client->Text("CodeScreen/PhoneTimer"), "Повторная отправка СМС возможна \nчерез 1 c.");
  EXPECT_FALSE(client->Visible("CodeScreen/PhoneTimer")) << "its screen is not shown";
}

}  // namespace
}  // namespace rorizar::shell_test
