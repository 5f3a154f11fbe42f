/*
 * Exercises sign-in over HTTP: asking for a code, trading it for a session token, and the limits
 * on codes and guesses. Most tests register a phone first, because a login needs a code that is
 * still open, and then use the token on other requests to see whether the session holds. The
 * development server hands out 1234 as the code, so any other number serves as a wrong guess.
 * Fixtures that need other limits pass them as server arguments.
 */
#include <gtest/gtest.h>

#include <thread>

#include "backend/json.hpp"
#include "backend/request_outcome.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using SignInTest = DevServerTest;

// Digits only, the form in which the service returns a phone; the formatted spelling used further
// down must come back as this.
constexpr const char* kPhone = "79001234567";

// The code goes as a JSON number and the phone as a string. The phone is inserted without
// escaping, so it must not contain quotes or backslashes.
Reply Login(const HttpClient& http, const std::string& phone, int code) {
  return http.PostJson("/api/v1/login",
                       "{\"phone\":\"" + phone + "\",\"code\":" + std::to_string(code) + "}");
}

TEST_F(SignInTest, WrongCodeIsRefusedAndTheRightOneOpensASession) {
  const auto registered = Http().PostJson("/api/v1/register", ToJson([] {
                                            User user;
                                            user.phone = kPhone;
                                            return user;
                                          }()));
  ASSERT_EQ(registered.status, 200) << registered.body;

  // The wrong guess comes first on purpose of order: the login after it shows that a single miss
  // leaves the code usable.
  const auto wrong = Login(Http(), kPhone, 4321);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_TRUE(Contains(wrong.body, "wrong phone or code")) << wrong.body;

  const auto right = Login(Http(), kPhone, 1234);
  ASSERT_EQ(right.status, 200) << right.body;
  const auto session = FromJson<UserInfo>(right.body);
  // A missing token becomes an empty string, which the length check then reports; 32 bytes at two
  // hexadecimal digits each make 64.
  const auto token = session.access_token.value_or("");
  EXPECT_EQ(token.size(), 64u) << "a 32-byte random token in hexadecimal";
  ASSERT_TRUE(session.user);
  EXPECT_EQ(session.user->phone, kPhone);
  ASSERT_TRUE(session.user->region);
  EXPECT_EQ(session.user->region->tid, 5);
  EXPECT_EQ(session.user->region->name, "Пермь");
  EXPECT_FALSE(session.user->tel_support.value_or("").empty());
  EXPECT_FALSE(session.user->vk_support.value_or("").empty());
  EXPECT_EQ(session.user->code, 0) << "the code is never sent back";

  const auto user = Http().Get("/api/v1/user", {"token: " + token});
  EXPECT_EQ(user.status, 200) << user.body;

  // A code opens one session only.
  const auto again = Login(Http(), kPhone, 1234);
  EXPECT_TRUE(Contains(again.body, "wrong phone or code")) << again.body;
}

TEST_F(SignInTest, EverySignInGetsItsOwnToken) {
  const auto first = SignIn(kPhone);
  const auto second = SignIn(kPhone);
  EXPECT_NE(first, second);
  // The first token is tried after the second sign-in, which shows that a new session does not end
  // an older one.
  EXPECT_EQ(Http().Get("/api/v1/user", {"token: " + first}).status, 200);
  EXPECT_EQ(Http().Get("/api/v1/user", {"token: " + second}).status, 200);
  EXPECT_EQ(CurrentUser(first).phone, CurrentUser(second).phone);
}

// No code was requested for this phone, yet status and text match those of a wrong code, so the
// reply does not tell the two cases apart.
TEST_F(SignInTest, UnknownPhoneGetsTheSameAnswerAsAWrongCode) {
  const auto reply = Login(Http(), "79990000000", 1234);
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(Contains(reply.body, "wrong phone or code")) << reply.body;
}

// The client registers whatever was typed, an empty field too, and shows its no-network view for
// any refusal that does not carry the wrong-code text.
TEST_F(SignInTest, UnusablePhoneIsRefusedAsAWrongPhone) {
  // In turn: nothing at all, too few digits, letters among the digits, and sixteen digits.
  for (const char* phone : {"", "79", "7900abc", "7900123456789012"}) {
    SCOPED_TRACE(phone);
    User user;
    user.phone = phone;
    const auto registered = Http().PostJson("/api/v1/register", ToJson(user));
    EXPECT_EQ(registered.status, 400);
    EXPECT_TRUE(Contains(registered.body, "wrong phone or code")) << registered.body;
    // The same record is sent on with a code, since login has to refuse the phone just as
    // registration did.
    user.code = 1234;
    const auto login = Http().PostJson("/api/v1/login", ToJson(user));
    EXPECT_EQ(login.status, 400);
    EXPECT_TRUE(Contains(login.body, "wrong phone or code")) << login.body;
  }
}

// With its punctuation removed, "+7 (900) 123-45-67" is 79001234567, so both spellings must lead
// to one customer, and the session opened earlier stays valid.
TEST_F(SignInTest, FormattedPhoneIsTheSameCustomer) {
  const auto token = SignIn(kPhone);
  const auto registered = Http().PostJson("/api/v1/register", R"({"phone":"+7 (900) 123-45-67"})");
  ASSERT_EQ(registered.status, 200) << registered.body;
  const auto login =
      Http().PostJson("/api/v1/login", R"({"phone":"+7 (900) 123-45-67","code":1234})");
  ASSERT_EQ(login.status, 200) << login.body;
  EXPECT_EQ(FromJson<UserInfo>(login.body).user.value_or(User{}).phone, kPhone);
  EXPECT_EQ(CurrentUser(token).phone, kPhone);
}

TEST_F(SignInTest, RevokedAndUnknownTokensAreForbidden) {
  const auto token = SignIn(kPhone);
  const auto logout = Http().Get("/api/v1/logout", {"token: " + token});
  ASSERT_EQ(logout.status, 200) << logout.body;

  struct Case {
    const char* name;
    std::vector<std::string> headers;
  };
  // "token;" is libcurl's way of sending a header with an empty value; "token:" with nothing after
  // it would drop the header instead. The last case sends no token header at all.
  const std::vector<Case> cases = {
      {"logged-out token", {"token: " + token}},
      {"unknown token", {"token: " + std::string(64, 'a')}},
      {"token of a signed-out client", {"token: 0"}},
      {"empty token", {"token;"}},
      {"no token header", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Http().Get("/api/v1/user", c.headers).status, 403);
    EXPECT_EQ(Http().Get("/api/v1/orders", c.headers).status, 403);
    auto postHeaders = c.headers;
    // The POST requests spell the header with a capital: "token: 0" becomes "Token: 0", as
    // substr(6) keeps everything after the colon. "token;" does not match the prefix and goes out
    // unchanged.
    for (auto& header : postHeaders) {
      if (header.rfind("token:", 0) == 0) header = "Token:" + header.substr(6);
    }
    EXPECT_EQ(Http().PostJson("/api/v1/user/update", "{}", postHeaders).status, 403);
    EXPECT_EQ(Http().PostEmpty("/api/v1/user/cards/bind", postHeaders).status, 403);
  }
  // A second logout with the revoked token is refused the same way.
  EXPECT_EQ(Http().Get("/api/v1/logout", {"token: " + token}).status, 403);
}

TEST_F(SignInTest, CodeIsVoidAfterFiveWrongGuesses) {
  ASSERT_EQ(Http().PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
  // The guesses run from 1000 to 1004, so none of them hits 1234 by chance.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Contains(Login(Http(), kPhone, 1000 + i).body, "wrong phone or code"));
  }
  EXPECT_TRUE(Contains(Login(Http(), kPhone, 1234).body, "wrong phone or code"))
      << "the right code after five wrong ones must no longer open a session";
  // A new SMS brings a new code and a fresh count.
  ASSERT_EQ(Http().PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
  EXPECT_EQ(Login(Http(), kPhone, 1234).status, 200);
}

TEST_F(SignInTest, TokenIsNeitherLoggedNorStored) {
  // The token is used for a read and a write before the log and the database are searched, so
  // those requests have had their chance to leave a trace.
  const auto token = SignIn(kPhone);
  ASSERT_EQ(Http().Get("/api/v1/user", {"token: " + token}).status, 200);
  ASSERT_EQ(Http().PostJson("/api/v1/user/update", "{}", {TokenHeader(token)}).status, 200);
  Restart();  // flushes everything the server keeps
  EXPECT_FALSE(Contains(Log(), token));
  EXPECT_FALSE(Contains(DatabaseBytes(), token));
  // The SMS line is the one place the code appears.
  EXPECT_TRUE(Contains(Log(), "your Rorizar code is 1234"));
  // As the database does not contain the token's text, the restarted service has to recognise it
  // by something else that it kept.
  EXPECT_EQ(Http().Get("/api/v1/user", {"token: " + token}).status, 200)
      << "a session survives a restart of the service";
}

class ShortCodeLifetimeTest : public DevServerTest {
 protected:
  // Codes live for one second here, which keeps the wait in the test short.
  std::vector<std::string> ServerArgs() const override { return {"--code-ttl-s", "1"}; }
};

TEST_F(ShortCodeLifetimeTest, ExpiredCodeIsRefused) {
  ASSERT_EQ(Http().PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
  // 1300 ms leaves 300 ms beyond the lifetime of the code.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const auto reply = Login(Http(), kPhone, 1234);
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(Contains(reply.body, "wrong phone or code")) << reply.body;
}

// Returns the whole reply instead of asserting success, because the tests of the limits need the
// refusals too.
Reply Register(const HttpClient& http, const std::string& phone) {
  return http.PostJson("/api/v1/register", "{\"phone\":\"" + phone + "\"}");
}

// A refusal the client can show: an `error` text that is neither the wrong-code answer nor a
// status the client resends.
void ExpectShownRefusal(const Reply& reply, const std::string& text) {
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(RefusalReason(reply.body), text) << reply.body;
  EXPECT_FALSE(Contains(reply.body, "wrong phone or code")) << reply.body;
}

// Compared as whole strings with the reason in the reply, so a change of wording on the service
// has to be repeated here.
constexpr const char* kTooManyCodes =
    "Слишком много СМС-кодов на этот номер. Новый код можно получить через час.";
constexpr const char* kTooManyGuesses =
    "Слишком много неверных кодов для этого номера. Попробуйте снова через час.";

TEST_F(SignInTest, APhoneGetsFiveCodesAnHour) {
  // Five requests use up the hour's allowance; the sixth, on the next line, is the one refused.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Register(Http(), kPhone).status, 200) << i;
  ExpectShownRefusal(Register(Http(), kPhone), kTooManyCodes);
  // The refusal sent no SMS and left the last code as it was.
  EXPECT_EQ(Log().find("your Rorizar code", Log().find("no more codes")), std::string::npos);
  EXPECT_EQ(Login(Http(), kPhone, 1234).status, 200) << "the last code still opens a session";
  EXPECT_EQ(Register(Http(), "79001234568").status, 200) << "another phone has its own count";
}

class ManyCodesTest : public DevServerTest {
 protected:
  // The test registers one phone six times, one more than the usual hourly allowance of five, so
  // the limit on codes is raised out of the way of the limit on guesses.
  std::vector<std::string> ServerArgs() const override { return {"--codes-per-hour", "1000"}; }
};

// Asking for a new code after every few wrong guesses must not give a guesser more guesses: the
// count is the phone's, across its codes.
TEST_F(ManyCodesTest, WrongGuessesAreCountedPerPhoneAcrossCodes) {
  // Runs on across the codes, giving the guesses 5000 to 5009. Each code gets only two, fewer than
  // the five that void a code, so only the phone's total can cause the refusal.
  int guess = 0;
  for (int code = 0; code < 5; ++code) {
    ASSERT_EQ(Register(Http(), kPhone).status, 200);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(Contains(Login(Http(), kPhone, 5000 + guess++).body, "wrong phone or code"));
    }
  }
  ASSERT_EQ(guess, 10);
  ASSERT_EQ(Register(Http(), kPhone).status, 200);
  // The code is new and correct, yet ten misses already stand against the phone. Asking twice
  // shows that the refusal does not use itself up.
  ExpectShownRefusal(Login(Http(), kPhone, 1234), kTooManyGuesses);
  ExpectShownRefusal(Login(Http(), kPhone, 1234), kTooManyGuesses);

  // Another phone guesses on its own count.
  ASSERT_EQ(Register(Http(), "79001234568").status, 200);
  // One miss followed by a successful login shows that the second phone starts from zero.
  EXPECT_TRUE(Contains(Login(Http(), "79001234568", 4321).body, "wrong phone or code"));
  EXPECT_EQ(Login(Http(), "79001234568", 1234).status, 200);
}

}  // namespace
}  // namespace rorizar::devserver_test
