/*
 * Plays a signed-out customer who asks for an SMS code, then reads back the requests sent, the
 * stored phone number and the screen shown. A press of the button posts the phone record, starts a
 * 60-second wait kept in the manager and opens the code screen. Both the phone screen and the code
 * screen show that wait, and an ask made during it sends nothing. Tests move the client on with
 * Frames and RunFor before they read button states and timer texts.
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

// Only the phone is set, so comparing a whole request body with this record's JSON also catches
// any other field that gets filled in by mistake.
User CustomerWithPhone(const std::string& phone) {
  User user;
  user.phone = phone;
  return user;
}

TEST(GetSms, SendsThePhoneAsTypedStartsTheWaitAndOpensTheCodeScreen) {
  auto client = FirstStart();
  client->Type(kPhoneField, "89041234567");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));

  const auto sent = client->fakes.http.SentTo(kRegisterUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, ToJson(CustomerWithPhone("89041234567")));
  // There is no session yet, so the request must go out without a token header.
  EXPECT_FALSE(FakeHttp::Header(sent[0], "token").has_value());
  EXPECT_EQ(client->fakes.store.GetString("phoneNumber"), "89041234567");
  EXPECT_EQ(Manager(*client).userInfo.user->phone, "89041234567");
  EXPECT_NEAR(Manager(*client).timeBeforePhoneSend, 60, 0.1);
  EXPECT_EQ(client->Text(kPhoneField), "");
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
}

TEST(GetSms, WithAnEmptyFieldStillSendsTheRecordAndOpensTheCodeScreen) {
  auto client = FirstStart();
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  EXPECT_EQ(BodiesSentTo(*client, kRegisterUrl),
            std::vector<std::string>{ToJson(CustomerWithPhone(""))});
  EXPECT_EQ(client->fakes.store.GetString("phoneNumber"), "");
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
}

TEST(GetSms, DuringTheWaitTheButtonIsOffAndAnAskPlaysIncorrectAndSendsNothing) {
  // Getting to the code screen has already sent one request and started the wait, which is why the
  // count below stays at 1 rather than 0.
  auto client = OnCodeScreen();
  client->Back();
  ASSERT_EQ(ShownScreen(*client), Screen::PhoneEntry);
  client->Frames(1);
  EXPECT_FALSE(client->Get<Button>("LoginScreen/GetSms")->interactable);
  EXPECT_TRUE(client->Visible("LoginScreen/PhoneTimer"));
  EXPECT_EQ(client->Text("LoginScreen/PhoneTimer"),
            "Повторная отправка СМС возможна \nчерез 60 c.");

  client->Type(kPhoneField, "79990000000");
  // The button is off, so the method is called directly: the refusal has to hold in GetSMS itself
  // and not only in the button state.
  client->Get<LoginScreen>("LoginScreen")->GetSMS();
  client->Frames(1);
  EXPECT_EQ(client->fakes.http.SentTo(kRegisterUrl).size(), 1u);
  EXPECT_EQ(client->Get<Animator>("LoginScreen")->Count("trigger:Incorrect"), 1);
  EXPECT_EQ(ShownScreen(*client), Screen::PhoneEntry);
  // A refused ask keeps the typed number, whereas an accepted one clears the field.
  EXPECT_EQ(client->Text(kPhoneField), "79990000000");

  client->RunFor(60);
  EXPECT_TRUE(client->Get<Button>("LoginScreen/GetSms")->interactable);
  EXPECT_FALSE(client->Visible("LoginScreen/PhoneTimer"));
}

TEST(SendAgain, DoesNothingDuringTheWaitAndAsksAgainWithTheSameRecordAfterIt) {
  auto client = OnCodeScreen("79041234567");
  Button* again = client->Get<Button>("CodeScreen/SendAgain");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->interactable);
  EXPECT_TRUE(client->Visible("CodeScreen/PhoneTimer"));

  // Half of the 60 seconds pass, so the direct call is still refused and the text must read 30.
  client->RunFor(30);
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
  // The phone field was emptied by the first ask, so the repeat has to take the number from the
  // remembered record.
  EXPECT_EQ(bodies[1], bodies[0]);
  EXPECT_NEAR(Manager(*client).timeBeforePhoneSend, 60, 0.1);
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
  client->Frames(1);
  EXPECT_FALSE(again->interactable);
  EXPECT_TRUE(client->Visible("CodeScreen/PhoneTimer"));
}

TEST(SendAgain, ShowsTheWaitInEnglishToo) {
  // The language goes in through the options because the harness is built from them inside
  // FirstStart.
  ClientHarness::Options options;
  options.language = "English";
  auto client = FirstStart(options);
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
  EXPECT_FALSE(client->Visible("BottomBar"));
}

}  // namespace
}  // namespace rorizar::signin_test
