/*
 * Drives phone sign-in through a client with fake HTTP and storage: a number is typed, a code is
 * asked for, and the request, the saved values, the manager's state and the shown screen are
 * compared with what that number should lead to. Asking starts a 60-second wait that both the
 * phone entry screen and the code screen show and obey, so the tests of the wait begin with one
 * request already sent. A frame is run after a tap before notes and timers are read. Each test
 * builds its own client, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "signin/login_screen.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

constexpr const char* kPhoneField = "LoginScreen/Phone/Input";

// Leaves the other fields of User at their defaults, so comparing a request body with this
// record's JSON also shows that the request carries nothing but the phone.
User CustomerWithPhone(const std::string& phone) {
  User user;
  user.phone = phone;
  return user;
}

// A leading 8 is the same number as the 7 it stands for: sent as typed, it became a second
// account beside the customer's own.
TEST(GetSms, SendsTheNumberInItsOneFormStartsTheWaitAndOpensTheCodeScreen) {
  auto client = FirstStart();
  client->Type(kPhoneField, "89041234567");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));

  const auto sent = client->fakes.http.SentTo(kRegisterUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, ToJson(CustomerWithPhone("+79041234567")));
  // Nobody is signed in yet, so the request goes out without a token header.
  EXPECT_FALSE(FakeHttp::Header(sent[0], "token").has_value());
  EXPECT_EQ(client->fakes.store.GetString("phoneNumber"), "+79041234567");
  // Kept beside the plain number is the form shown to people: +79041234567 is split into 7, 904,
  // 123, 45 and 67.
  EXPECT_EQ(client->fakes.store.GetString("phoneToShow"), "+ 7 (904) 123-45-67");
  EXPECT_EQ(Manager(*client).State().userInfo.user->phone, "+79041234567");
  // The tolerance allows for the little time that may pass between the tap and this check.
  EXPECT_NEAR(Manager(*client).timeBeforePhoneSend, 60, 0.1);
  EXPECT_EQ(client->Text(kPhoneField), "");
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
  client->Frames(1);
  EXPECT_EQ(client->Text("CodeScreen/Phone"), "+79041234567");
}

// Only a whole number of the service's country is sent; anything else stays on the phone entry
// screen with a word on what is wrong with it.
TEST(GetSms, AcceptsOnlyACompleteNumberAndSaysWhyOtherwise) {
  // In each row exactly one of sent and note is set, and the loop picks its branch by sent.
  struct Case {
    const char* typed;
    const char* sent;  // the number sent; nullptr: nothing is sent
    const char* note;  // what the screen says instead
  };
  const char* kIncomplete = "Введите номер полностью: 11 цифр";
  const char* kNotServed = "Номер должен начинаться с 7 или 8 и содержать 11 цифр";
  // The note depends on whether more digits could complete the number. 7900111223 has ten digits
  // and starts with 7, so it is incomplete; 9001112233 also has ten but starts wrongly, and
  // 790011122334 already has twelve, so both get the other note. Spaces, brackets, dashes and one
  // leading plus are dropped, but a letter, a second plus or an Arabic-Indic digit after eleven
  // good ones refuses the whole entry.
  const Case cases[] = {
      {"79001112233", "+79001112233", nullptr},
      {"89001112233", "+79001112233", nullptr},
      {"+7 (900) 111-22-33", "+79001112233", nullptr},
      {"", nullptr, kIncomplete},
      {"12345", nullptr, kNotServed},
      {"7900111223", nullptr, kIncomplete},
      {"8900", nullptr, kIncomplete},
      {"9001112233", nullptr, kNotServed},
      {"790011122334", nullptr, kNotServed},
      {"380441234567", nullptr, kNotServed},
      {"7900111223a", nullptr, kNotServed},
      {"79001112233٥", nullptr, kNotServed},
      {"++79001112233", nullptr, kNotServed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    // A new client for each row, so that requests, triggers and saved keys of the row before
    // cannot be counted here.
    auto client = FirstStart();
    // Pasted, so that what a keyboard would not type reaches the screen as well.
    Field(*client, kPhoneField).SetText(c.typed);
    client->Frames(1);
    ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
    client->Frames(1);
    if (c.sent != nullptr) {
      // Comparing the whole list also catches a second request for the same tap.
      EXPECT_EQ(BodiesSentTo(*client, kRegisterUrl),
                std::vector<std::string>{ToJson(CustomerWithPhone(c.sent))});
      EXPECT_EQ(ShownScreen(*client), Screen::Code);
      continue;
    }
    EXPECT_TRUE(client->fakes.http.SentTo(kRegisterUrl).empty());
    EXPECT_EQ(ShownScreen(*client), Screen::PhoneEntry);
    EXPECT_TRUE(client->Visible("LoginScreen/PhoneNote"));
    EXPECT_EQ(client->Text("LoginScreen/PhoneNote"), c.note);
    EXPECT_EQ(client->Get<Animator>("LoginScreen")->Count("trigger:Incorrect"), 1);
    EXPECT_EQ(client->Text(kPhoneField), c.typed) << "the customer mends the number typed";
    EXPECT_FALSE(client->fakes.store.HasKey("phoneNumber"));
    EXPECT_LE(Manager(*client).timeBeforePhoneSend, 0) << "no resend wait begins";
  }
}

// Typing adds to what the field holds: 7900 is incomplete, 79001 hides the note, 790011122334 has
// twelve digits and gets the other note, and one backspace leaves the eleven digits of
// 79001112233, which are sent.
TEST(GetSms, TheNoteGoesOnceTheNumberChangesAndSpeaksTheLanguage) {
  ClientHarness::Options english;
  english.language = "English";
  auto client = FirstStart(english);
  client->Type(kPhoneField, "7900");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  client->Frames(1);
  EXPECT_EQ(client->Text("LoginScreen/PhoneNote"), "Enter the whole number: 11 digits");
  ASSERT_TRUE(client->Visible("LoginScreen/PhoneNote"));
  client->Type(kPhoneField, "1");
  client->Frames(1);
  EXPECT_FALSE(client->Visible("LoginScreen/PhoneNote"));
  client->Type(kPhoneField, "1122334");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  client->Frames(1);
  EXPECT_EQ(client->Text("LoginScreen/PhoneNote"),
            "The number must start with 7 or 8 and have 11 digits");
  Field(*client, kPhoneField).Backspace();
  client->Frames(1);
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  EXPECT_EQ(BodiesSentTo(*client, kRegisterUrl),
            std::vector<std::string>{ToJson(CustomerWithPhone("+79001112233"))});
}

// Reaching the code screen has already used one request, so going back lands on the phone screen
// with the wait still running.
TEST(GetSms, DuringTheWaitTheButtonIsOffAndAnAskPlaysIncorrectAndSendsNothing) {
  auto client = OnCodeScreen();
  client->Back();
  ASSERT_EQ(ShownScreen(*client), Screen::PhoneEntry);
  client->Frames(1);
  EXPECT_FALSE(client->Get<Button>("LoginScreen/GetSms")->interactable);
  EXPECT_TRUE(client->Visible("LoginScreen/PhoneTimer"));
  EXPECT_EQ(client->Text("LoginScreen/PhoneTimer"),
            "Повторная отправка СМС возможна \nчерез 60 c.");

  // A complete number, so the wait alone can be the reason for the refusal.
  client->Type(kPhoneField, "79990000000");
  // Called directly, so that the method's own check is tested and not just the switched-off
  // button.
  client->Get<LoginScreen>("LoginScreen")->GetSMS();
  client->Frames(1);
  EXPECT_EQ(client->fakes.http.SentTo(kRegisterUrl).size(), 1u);
  EXPECT_EQ(client->Get<Animator>("LoginScreen")->Count("trigger:Incorrect"), 1);
  EXPECT_EQ(ShownScreen(*client), Screen::PhoneEntry);
  EXPECT_EQ(client->Text(kPhoneField), "79990000000");

  // The wait began before this point, so sixty more seconds take it to its end.
  client->RunFor(60);
  EXPECT_TRUE(client->Get<Button>("LoginScreen/GetSms")->interactable);
  EXPECT_FALSE(client->Visible("LoginScreen/PhoneTimer"));
}

TEST(SendAgain, DoesNothingDuringTheWaitAndAsksAgainWithTheSameRecordAfterIt) {
  auto client = OnCodeScreen("79041234567");
  // Kept for the whole test, so the later checks of interactable read this same button.
  Button* again = client->Get<Button>("CodeScreen/SendAgain");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->interactable);
  EXPECT_TRUE(client->Visible("CodeScreen/PhoneTimer"));

  client->RunFor(30);
  // Halfway through the wait a direct call must change neither the request count nor the
  // countdown, which goes on from 30 instead of starting again at 60.
  client->Get<LoginScreen>("LoginScreen")->SMSAgain();
  client->Frames(1);
  EXPECT_EQ(client->fakes.http.SentTo(kRegisterUrl).size(), 1u);
  EXPECT_EQ(client->Text("CodeScreen/PhoneTimer"), "Повторная отправка СМС возможна \nчерез 30 c.");

  client->RunFor(30);
  EXPECT_TRUE(again->interactable);
  EXPECT_FALSE(client->Visible("CodeScreen/PhoneTimer"));
  ASSERT_TRUE(client->Tap("CodeScreen/SendAgain"));
  const auto bodies = BodiesSentTo(*client, kRegisterUrl);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1], bodies[0]);
  // The second request starts a full wait of its own.
  EXPECT_NEAR(Manager(*client).timeBeforePhoneSend, 60, 0.1);
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
  client->Frames(1);
  EXPECT_FALSE(again->interactable);
  EXPECT_TRUE(client->Visible("CodeScreen/PhoneTimer"));
}

TEST(SendAgain, ShowsTheWaitInEnglishToo) {
  ClientHarness::Options options;
  options.language = "English";
  auto client = FirstStart(options);
  client->Type(kPhoneField, "79041234567");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  client->Frames(1);
  EXPECT_EQ(client->Text("CodeScreen/PhoneTimer"), "You can request a new SMS\nin 60 s.");
}

// The bar leads into the signed-in client: a signed-out customer who opens the support screen
// from the phone screen must not reach an empty home (and a sign-out) through it.
TEST(PhoneEntry, SettingsReachedWhileSignedOutShowNoBottomBar) {
  auto client = FirstStart();
  ASSERT_TRUE(client->Tap("LoginScreen/Support"));
  EXPECT_EQ(ShownScreen(*client), Screen::Settings);
  EXPECT_FALSE(client->Visible("BottomBar"));
  client->Back();
  EXPECT_EQ(ShownScreen(*client), Screen::PhoneEntry);
  // Going back must not bring the bar up either.
  EXPECT_FALSE(client->Visible("BottomBar"));
}

}  // namespace
}  // namespace rorizar::signin_test
