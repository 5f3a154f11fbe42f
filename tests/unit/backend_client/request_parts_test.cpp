/*
 * Checks the pure pieces around one backend request: building its address, headers and body, and
 * sorting the reply that comes back. No network is used; replies are filled in by hand and results
 * compared as plain values. Most tests walk a table of cases and attach the case's name or input
 * to the failure, so a broken row can be told apart. Absent and empty values are kept distinct
 * throughout, since they lead to different headers.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "backend/idempotency_key.hpp"
#include "backend/percent_encoding.hpp"
#include "backend/request_builders.hpp"
#include "backend/request_outcome.hpp"

namespace rorizar {
namespace {

TEST(ComposeAddress, JoinsServiceAddressPathAndQueryWithNothingAddedOrEscaped) {
  EXPECT_EQ(ComposeAddress("http://h:1", "/api/v1/order", "/77"), "http://h:1/api/v1/order/77");
  EXPECT_EQ(ComposeAddress("http://h", "/api/v1/user"), "http://h/api/v1/user");
  EXPECT_EQ(ComposeAddress("http://h/", "/p", "?a=b c"), "http://h//p?a=b c");
  EXPECT_EQ(ComposeAddress("", "", ""), "");
}

// The transport result outranks status and body: a 200 that mentions a wrong code is still a
// success, and a cut 403 reply is retried whatever its text. Among protocol errors the wrong-code
// text comes before the 403 rule. A 429 is retried unless its JSON gives a reason, while a 503 is
// retried even with one.
TEST(ClassifyAttempt, SortsEveryOutcome) {
  struct Case {
    const char* name;
    HttpResult result;
    long status;
    std::string body;
    AttemptOutcome expected;
  };
  const Case cases[] = {
      {"success", HttpResult::Success, 200, "{}", AttemptOutcome::Success},
      {"success that mentions a wrong code", HttpResult::Success, 200, "wrong phone or code",
       AttemptOutcome::Success},
      {"wrong code on 400", HttpResult::ProtocolError, 400, "x wrong phone or code x",
       AttemptOutcome::WrongCode},
      {"wrong code before 403", HttpResult::ProtocolError, 403, "wrong phone or code",
       AttemptOutcome::WrongCode},
      {"wrong code is case-sensitive", HttpResult::ProtocolError, 400, "Wrong phone or code",
       AttemptOutcome::Refused},
      {"403", HttpResult::ProtocolError, 403, "expired", AttemptOutcome::SessionExpired},
      {"401 is not 403", HttpResult::ProtocolError, 401, "", AttemptOutcome::Refused},
      {"402", HttpResult::ProtocolError, 402, R"({"error":"no points"})", AttemptOutcome::Refused},
      {"404", HttpResult::ProtocolError, 404, "", AttemptOutcome::Refused},
      {"499", HttpResult::ProtocolError, 499, "", AttemptOutcome::Refused},
      {"408 passes with time", HttpResult::ProtocolError, 408, "", AttemptOutcome::Retry},
      {"429 passes with time", HttpResult::ProtocolError, 429, "", AttemptOutcome::Retry},
      {"429 that is no JSON passes with time", HttpResult::ProtocolError, 429, "slow down",
       AttemptOutcome::Retry},
      {"429 that says why is refused", HttpResult::ProtocolError, 429,
       R"({"error":"Слишком много СМС-кодов"})", AttemptOutcome::Refused},
      {"500", HttpResult::ProtocolError, 500, "", AttemptOutcome::Retry},
      {"503", HttpResult::ProtocolError, 503, R"({"error":"busy"})", AttemptOutcome::Retry},
      {"no connection", HttpResult::ConnectionError, 0, "", AttemptOutcome::Retry},
      {"a cut reply under a 403 status line", HttpResult::DataProcessingError, 403,
       "wrong phone or code", AttemptOutcome::Retry},
  };
  for (const Case& c : cases) {
    HttpResponse response;
    response.result = c.result;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(ClassifyAttempt(response), c.expected) << c.name;
  }
}

// An empty result stands for "no reason found", which covers plain text, cut JSON, arrays, bare
// strings and nested objects alike.
TEST(RefusalReason, TakesTheErrorOrMessageTextOfAJsonObject) {
  struct Case {
    std::string body;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"error":"Недостаточно баллов"})", "Недостаточно баллов"},
      {R"({"message":"machine out of order"})", "machine out of order"},
      {R"({"error":"first","message":"second"})", "first"},
      // An empty or non-text error gives way to the message.
      {R"({"error":"","message":"second"})", "second"},
      {R"({"error":42,"message":"second"})", "second"},
      {R"({"error":{"text":"nested"}})", ""},
      {R"(["error","text"])", ""},
      {R"("error")", ""},
      {"not enough points", ""},
      {R"({"error":"cut)", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RefusalReason(c.body), c.reason) << c.body;
}

TEST(TokenHeaderValue, TellsNoTokenFromAnEmptyOne) {
  UserInfo session;
  session.access_token = "abc";
  EXPECT_EQ(TokenHeaderValue(&session), "abc");
  session.access_token = "";
  EXPECT_EQ(TokenHeaderValue(&session), "");
  // reset() leaves the optional without a value, unlike the empty string assigned above. That
  // state gives "0", the same as having no session at all.
  session.access_token.reset();
  EXPECT_EQ(TokenHeaderValue(&session), "0");
  EXPECT_EQ(TokenHeaderValue(nullptr), "0");
}

// Escaping works byte by byte with upper-case hex, so the five Cyrillic letters, two UTF-8 bytes
// each, become ten escapes. Escaping & and = keeps a value such as "x&lat=1" from adding a query
// parameter of its own.
TEST(PercentEncode, EscapesEverythingButUnreservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The control-character row passes its length of 3, because a string built from the bare literal
  // would end at the leading NUL and test nothing.
  const Case cases[] = {
      {"58.0105", "58.0105"},
      {"-56.25", "-56.25"},
      {"1234", "1234"},
      {"a_b~c", "a_b~c"},
      {"a b", "a%20b"},
      {"x&lat=1", "x%26lat%3D1"},
      {"?/#%+", "%3F%2F%23%25%2B"},
      {"Пермь", "%D0%9F%D0%B5%D1%80%D0%BC%D1%8C"},
      {std::string("\0\r\n", 3), "%00%0D%0A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

TEST(IdempotencyKey, IsAVersionFourUuidAndNeverRepeats) {
  // The fixed 4 is the version digit and [89ab] the variant; regex_match must cover the whole key,
  // so extra characters fail too.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string key = NewIdempotencyKey();
    ASSERT_TRUE(std::regex_match(key, uuid)) << key;
    // insert() reports false in second when the key was already in the set, which exposes a
    // repeat.
    EXPECT_TRUE(seen.insert(key).second) << key;
  }
}

TEST(BuildJsonPost, WithoutBodyStillSendsTheContentTypeAndGivenHeaders) {
  const HttpRequest request = BuildJsonPost("http://h/p", std::nullopt, std::string(), "k-1");
  EXPECT_EQ(request.method, "POST");
  EXPECT_FALSE(request.body);
  // Vectors compare in order, so this pins the header sequence as well. An empty token still sends
  // a Token header, with an empty value.
  EXPECT_EQ(request.headers,
            (std::vector<std::pair<std::string, std::string>>{
                {"content-type", "application/json"}, {"Token", ""}, {"Idempotency-Key", "k-1"}}));
  const HttpRequest untokened = BuildJsonPost("http://h/p", std::string("{}"), std::nullopt, "k");
  EXPECT_EQ(untokened.body, "{}");
  // With nullopt for the token one header fewer is sent: two instead of three.
  EXPECT_EQ(untokened.headers.size(), 2u);
}

}  // namespace
}  // namespace rorizar
