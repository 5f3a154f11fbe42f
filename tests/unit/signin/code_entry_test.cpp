#include <gtest/gtest.h>

#include <string>

#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/input_router.hpp"
#include "shell/pop_up.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

constexpr const char* kCodeField = "CodeScreen/CodePanel/Input";

TEST(CodeEntry, TheThirdDigitSendsNothingAndTheFourthSendsAtOnce) {
  auto client = OnCodeScreen("79041234567");
  client->fakes.http.HoldAll(true);
  client->Type(kCodeField, "123");
  EXPECT_TRUE(client->fakes.http.SentTo(kLoginUrl).empty());

  client->Type(kCodeField, "4");
  const auto sent = client->fakes.http.SentTo(kLoginUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  User expected;
  expected.phone = "+79041234567";
  expected.code = 1234;
  EXPECT_EQ(sent[0].body, ToJson(expected));
  EXPECT_FALSE(FakeHttp::Header(sent[0], "token").has_value());
}

TEST(CodeEntry, AWrongCodeEmptiesTheFieldShowsTheMessageAndCounts) {
  auto client = OnCodeScreen();
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Status(400, kWrongCodeReply));
  client->Type(kCodeField, "1111");
  client->Frames(2);
  EXPECT_EQ(client->Text(kCodeField), "");
  EXPECT_EQ(client->Text("PopUp/Message"), "Неверный код");
  EXPECT_TRUE(client->Visible("PopUp"));
  EXPECT_EQ(Manager(*client).codeAttempts, 1);
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
  EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
  // Not a network failure: it is neither resent nor does it raise the no-network flag.
  client->Frames(5);
  EXPECT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), 1u);
  EXPECT_FALSE(Manager(*client).State().noInternet);
}

// Follows the whole lockout in order: five rejected codes, the keystroke that locks, the
// countdown, the clearing of the attempts and the reopening. The steps build on each other through
// the manager's state and cannot be rearranged.
TEST(CodeEntry, FiveWrongCodesThenTheNextKeystrokeLocksSendingUntilTheLockoutEnds) {
  auto client = OnCodeScreen();
  AppManager& manager = Manager(*client);
  for (int i = 0; i < 5; ++i) {
    client->fakes.http.Respond(kLoginUrl, FakeHttp::Status(400, kWrongCodeReply));
    // Gives 0000 to 0004, each a complete code that is sent. The empty field checked at the end of
    // a round is what lets the next round's four digits form a code again.
    client->Type(kCodeField, "000" + std::to_string(i));
    client->Frames(2);
    ASSERT_EQ(client->Text(kCodeField), "") << i;
  }
  EXPECT_EQ(manager.codeAttempts, 5);
  // Five codes were answered; sending is still open until the next keystroke.
  EXPECT_TRUE(manager.codeSendAllwed);

  // The count of five locks nothing by itself; this keystroke finds it and starts the wait of
  // about 60 seconds. One digit is not a complete code, so the lock does not depend on sending.
  client->Type(kCodeField, "9");
  EXPECT_FALSE(manager.codeSendAllwed);
  EXPECT_GT(manager.timeBeforeNextCodeSend, 59.0f);
  client->Frames(1);
  EXPECT_EQ(client->Text(kCodeField), "");
  EXPECT_FALSE(Field(*client, kCodeField).interactable);
  EXPECT_TRUE(client->Visible("CodeScreen/CodeTimer"));
  EXPECT_EQ(client->Text("CodeScreen/CodeTimer"), "Повторный ввод кода возможен \nчерез 60 c.");

  // Typing is refused, and a text set some other way does not survive the next frame.
  client->Type(kCodeField, "1234");
  EXPECT_EQ(client->Text(kCodeField), "");
  Field(*client, kCodeField).SetTextWithoutNotify("1234");
  client->Frames(1);
  EXPECT_EQ(client->Text(kCodeField), "");

  // Half of the wait has passed, so the label must have gone from 60 to 30 while sending stays
  // closed.
  client->RunFor(30);
  EXPECT_EQ(client->Text("CodeScreen/CodeTimer"), "Повторный ввод кода возможен \nчерез 30 c.");
  EXPECT_FALSE(manager.codeSendAllwed);

  // The attempts go back to 0 within the next 31 seconds and sending opens up to 2 seconds later.
  // In the opposite order, a keystroke in between would still find five attempts and could lock
  // again.
  ASSERT_TRUE(client->RunUntil([&] { return manager.codeAttempts == 0; }, 31));
  EXPECT_FALSE(manager.codeSendAllwed) << "the attempts are cleared before sending reopens";
  ASSERT_TRUE(client->RunUntil([&] { return manager.codeSendAllwed; }, 2));
  EXPECT_FALSE(client->Visible("CodeScreen/CodeTimer"));
  EXPECT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), 5u) << "nothing was sent while locked";

  client->Frames(1);
  EXPECT_TRUE(Field(*client, kCodeField).interactable);
  client->fakes.http.HoldAll(true);
  client->Type(kCodeField, "4321");
  EXPECT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), 6u);
}

// The service limits the SMS codes a number may get and the wrong codes it may try, across
// codes, and refuses beyond that with a text saying when to try again: 429, or 400 as other
// refusals, with an `error` text. The customer reads that text; the request is not resent and
// no no-network view comes up that Reconnect could never clear.
TEST(SignInLimits, TheServicesRefusalTextIsShownAndNothingIsResent) {
  const char* kTooManyCodes =
      "Слишком много СМС-кодов на этот номер. Новый код можно получить через час.";
  const char* kTooManyGuesses =
      "Слишком много неверных кодов для этого номера. Попробуйте снова через час.";
  struct Case {
    const char* name;
    bool atRegister;  // refused when the code is asked for, else when a code is sent
    long status;
    const char* text;
  };
  const Case cases[] = {
      {"too many codes, 429", true, 429, kTooManyCodes},
      {"too many codes, 400", true, 400, kTooManyCodes},
      {"too many guesses, 429", false, 429, kTooManyGuesses},
      {"too many guesses, 400", false, 400, kTooManyGuesses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse refusal =
        FakeHttp::Status(c.status, std::string(R"({"error":")") + c.text + R"("})");
    auto client = FirstStart();
    if (c.atRegister) client->fakes.http.Respond(kRegisterUrl, refusal);
    client->Type("LoginScreen/Phone/Input", "79041234567");
    ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
    client->Frames(2);
    if (!c.atRegister) {
      client->fakes.http.Respond(kLoginUrl, refusal);
      client->Type(kCodeField, "1111");
      client->Frames(2);
    }
    EXPECT_TRUE(client->Visible("PopUp"));
    EXPECT_EQ(client->Text("PopUp/Message"), c.text);
    EXPECT_FALSE(client->Visible("NoInternet"));
    EXPECT_FALSE(Manager(*client).State().noInternet);
    EXPECT_EQ(Manager(*client).codeAttempts, 0) << "no wrong code was counted";
    EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
    client->RunFor(10);
    EXPECT_EQ(client->fakes.http.SentTo(kRegisterUrl).size(), 1u);
    EXPECT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), c.atRegister ? 0u : 1u);
    EXPECT_EQ(ShownScreen(*client), Screen::Code);
  }
}

// A rate limit that gives no reason may pass with time: it waits for the network as before.
TEST(SignInLimits, ABareRateLimitWaitsForReconnect) {
  auto client = OnCodeScreen();
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Status(429, ""));
  client->Type(kCodeField, "1111");
  client->Frames(2);
  EXPECT_TRUE(Manager(*client).State().noInternet);
  EXPECT_TRUE(client->Visible("NoInternet"));
}

// The reply is the same one that gives the Russian message elsewhere; only the language option
// differs, so the customer's language decides the text.
TEST(CodeEntry, TheWrongCodeMessageIsInTheCustomersLanguage) {
  ClientHarness::Options english;
  english.language = "English";
  auto client = OnCodeScreen("79041234567", english);
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Status(400, kWrongCodeReply));
  client->Type(kCodeField, "1111");
  client->Frames(2);
  EXPECT_EQ(client->Text("PopUp/Message"), "Wrong code");
}

TEST(CodeEntry, ACorrectCodeStoresTheSessionAtOnceAndOpensTheAgreement) {
  auto client = OnCodeScreen();
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok(SessionReply("fresh-token")));
  client->Type(kCodeField, "2468");
  client->Frames(2);

  AppManager& manager = Manager(*client);
  EXPECT_EQ(manager.State().userInfo, FromJson<UserInfo>(SessionReply("fresh-token")));
  EXPECT_EQ(ShownScreen(*client), Screen::Agreement);
  EXPECT_EQ(client->Text(kCodeField), "");
  // Durable, not merely set: a customer whose app is killed now is still signed in.
  EXPECT_EQ(client->fakes.store.Durable("userInfo"), ToJson(manager.State().userInfo));
  client->fakes.store.Restart();
  EXPECT_EQ(FromJson<UserInfo>(*client->fakes.store.GetString("userInfo")).access_token,
            "fresh-token");
}

// Kept, a token the HTTP client cannot send would fail every later request before it leaves,
// behind the no-network view, after every restart: it fails the sign-in instead.
TEST(CodeEntry, ATokenThatCannotBeSentFailsTheSignInWithAMessage) {
  struct Case {
    const char* name;
    std::string token;
  };
  const Case cases[] = {
      {"a line break", "tok\\r\\nX-Injected: 1"},
      {"a control character", "tok\\u0001en"},
      {"a space", "tok en"},
      {"beyond 4 KB", std::string(4097, 'a')},
      {"megabytes", std::string(3 << 20, 'b')},
      {"not ASCII", "токен"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = OnCodeScreen();
    client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok(SessionReply(c.token)));
    client->Type(kCodeField, "2468");
    client->Frames(2);
    EXPECT_EQ(ShownScreen(*client), 1) << "still on the code entry";
    EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
    EXPECT_NE(Manager(*client).State().userInfo.access_token.value_or(""), c.token.substr(0, 10));
    EXPECT_TRUE(client->Visible("PopUp"));
    EXPECT_NE(client->Text("PopUp/Message").find("Не удалось войти"), std::string::npos);
    EXPECT_TRUE(client->fakes.log.Contains("cannot be sent"));
    EXPECT_FALSE(client->Visible("NoInternet"));
  }
}

TEST(CodeEntry, ALoginReplyWithoutTokenLeavesTheDefaultsOfANewSession) {
  auto client = OnCodeScreen();
  Manager(*client).State().userInfo.access_token = "stale";
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok(R"({"user":{"phone":"79041234567"}})"));
  client->Type(kCodeField, "2468");
  client->Frames(2);
  // Read into a new record, not over the old one: nothing of the old session is kept.
  EXPECT_EQ(Manager(*client).State().userInfo.access_token, "");
  ASSERT_TRUE(Manager(*client).State().userInfo.user);
  EXPECT_EQ(Manager(*client).State().userInfo.user->region, (Region{5, "Пермь"}));
}

TEST(CodeEntry, AReplyThatDoesNotDecodeIsLoggedAndChangesNothing) {
  auto client = OnCodeScreen();
  const UserInfo before = Manager(*client).State().userInfo;
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok("<html>gateway</html>"));
  client->Type(kCodeField, "2468");
  client->Frames(2);
  EXPECT_EQ(ShownScreen(*client), Screen::Code);
  EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
  EXPECT_EQ(Manager(*client).State().userInfo.access_token, before.access_token);
  EXPECT_TRUE(client->fakes.log.Contains("Unhandled failure in a task"));
  EXPECT_EQ(Manager(*client).codeAttempts, 0);
}

// The code length is set for each case to the number of characters in the text, so the length
// check passes and only the number check can stop the request.
struct NotSentCase {
  const char* name;
  std::int32_t codeLength;
  const char* text;
};

// GoogleTest finds this overload by argument type and prints the case name on failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const NotSentCase& c, std::ostream* os) {
  *os << c.name;
}

class CompleteCodeThatIsNotAWholeNumber : public ::testing::TestWithParam<NotSentCase> {};

// Texts set on the field by other means than typing: the length matches, the number does not.
TEST_P(CompleteCodeThatIsNotAWholeNumber, IsNotSent) {
  const NotSentCase& c = GetParam();
  auto client = OnCodeScreen();
  Manager(*client).codeLength = c.codeLength;
  client->fakes.log.Clear();
  Field(*client, kCodeField).SetText(c.text);
  client->Frames(1);
  EXPECT_TRUE(client->fakes.http.SentTo(kLoginUrl).empty());
  EXPECT_TRUE(client->fakes.log.Contains("not a whole number"));
  EXPECT_EQ(Manager(*client).State().userInfo.user->code, 0);
}

// The full-width digits are four characters but twelve bytes in UTF-8, so they match a length of 4
// only when characters are counted. 9999999999 has the ten digits asked for but exceeds the 32-bit
// maximum of 2147483647. The case names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, CompleteCodeThatIsNotAWholeNumber,
    ::testing::Values(NotSentCase{"Sign", 4, "+123"}, NotSentCase{"Minus", 4, "-123"},
                      NotSentCase{"LeadingBlank", 4, " 123"}, NotSentCase{"InnerBlank", 4, "12 3"},
                      NotSentCase{"Letter", 4, "12a4"}, NotSentCase{"WideDigits", 4, "１２３４"},
                      NotSentCase{"TooLargeForInt32", 10, "9999999999"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeEntry, AWholeNumberOfTheConfiguredLengthIsSentWithItsValue) {
  auto client = OnCodeScreen();
  Manager(*client).codeLength = 6;
  client->fakes.http.HoldAll(true);
  Field(*client, kCodeField).SetText("004200");
  ASSERT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), 1u);
  EXPECT_EQ(Manager(*client).State().userInfo.user->code, 4200);
}

// A length other than four is treated as unfinished input, not as an error, so unlike a rejected
// code the text stays in the field.
TEST(CodeEntry, ALongerOrShorterCodeIsNotSentAndLeftAsTyped) {
  auto client = OnCodeScreen();
  for (const char* text : {"12345", "12", ""}) {
    Field(*client, kCodeField).SetText(text);
    client->Frames(1);
    EXPECT_EQ(client->Text(kCodeField), text);
  }
  EXPECT_TRUE(client->fakes.http.SentTo(kLoginUrl).empty());
}

TEST(CodeEntry, ShowsThePhoneTheCodeWentTo) {
  auto client = OnCodeScreen("89041234567");
  EXPECT_EQ(client->Text("CodeScreen/Phone"), "+79041234567");
}

// In a window the code field had no keyboard after Get SMS, so the digits typed went nowhere.
// The code screen now gives its field the keyboard when it opens.
TEST(CodeEntry, TheCodeFieldHasTheKeyboardWhenTheCodeScreenOpens) {
  auto client = FirstStart();
  InputRouter router(*client->scene, client->runtime.input());
  client->Type("LoginScreen/Phone/Input", "79041234567");
  ASSERT_TRUE(client->Tap("LoginScreen/GetSms"));
  client->Frames(2);
  ASSERT_EQ(ShownScreen(*client), Screen::Code);
  EXPECT_EQ(router.Focused(), client->Get<TextInput>(kCodeField));

  client->fakes.http.HoldAll(true);
  router.Text("2468");
  client->Frames(5);
  EXPECT_EQ(client->Text(kCodeField), "2468");
  EXPECT_EQ(client->fakes.http.SentTo(kLoginUrl).size(), 1u) << "the typed code was sent";
}

TEST(CodeEntry, TheCodePanelRaisesAndLowersItsAnimatorFlag) {
  auto client = OnCodeScreen();
  Animator* animator = client->Get<Animator>("CodeScreen");
  ASSERT_NE(animator, nullptr);
  client->Tap("CodeScreen/CodePanel");
  EXPECT_TRUE(animator->GetBool("CodeUp"));
  Field(*client, kCodeField).EndEdit();
  EXPECT_FALSE(animator->GetBool("CodeUp"));
  // The counts show that each value was set exactly once; reading the flag alone would not reveal
  // repeated writes.
  EXPECT_EQ(animator->Count("bool:CodeUp=true"), 1);
  EXPECT_EQ(animator->Count("bool:CodeUp=false"), 1);
}

}  // namespace
}  // namespace rorizar::signin_test
