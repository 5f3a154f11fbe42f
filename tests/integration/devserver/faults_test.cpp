/*
 * Checks the fault switches of the server: failing, dropping and delaying requests, refusing bad
 * settings, guarding the switches with the admin token, and repeating faults from a seed. The
 * switches are set over /admin/faults while the server runs, or given as options at its start.
 * Tests that refuse a change read the switches back afterwards, since a refusal status alone does
 * not prove that nothing was applied.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using FaultsTest = DevServerTest;

TEST_F(FaultsTest, ServiceCanBeTakenDownAndBroughtBack) {
  // Signing in comes before any fault is switched on, because SignIn itself needs working
  // requests.
  const auto token = SignIn();
  const std::vector<std::string> auth = {"token: " + token};
  ASSERT_EQ(Http().Get("/api/v1/regions", auth).status, 200);

  SetFaults(R"({"failRate":1})");
  const auto failed = Http().Get("/api/v1/regions", auth);
  // An error status is still a complete HTTP reply, so curl reports success. That is what sets
  // failRate apart from dropRate below.
  EXPECT_EQ(failed.code, CURLE_OK);
  EXPECT_EQ(failed.status, 500);
  EXPECT_FALSE(Contains(failed.body, "wrong phone or code"));
  EXPECT_EQ(Http().Get("/admin/faults").status, 200) << "the switches stay reachable";

  // failRate goes back to 0 in the same request, so that the next result comes from dropping
  // alone.
  SetFaults(R"({"failRate":0,"dropRate":1})");
  const auto dropped = Http().Get("/api/v1/regions", auth);
  EXPECT_NE(dropped.code, CURLE_OK) << "the connection ends without a reply";
  // curl gives 0 as the response code when no status line arrived.
  EXPECT_EQ(dropped.status, 0);
  const auto droppedPost = Http().PostJson("/api/v1/user/update", "{}", {TokenHeader(token)});
  EXPECT_NE(droppedPost.code, CURLE_OK);

  SetFaults(R"({"dropRate":0})");
  EXPECT_EQ(Http().Get("/api/v1/regions", auth).status, 200);
  EXPECT_EQ(Http().Get("/admin/faults").body, R"({"failRate":0,"latencyMs":0,"dropRate":0})");
}

TEST_F(FaultsTest, LatencyDelaysEveryRequest) {
  SetFaults(R"({"latencyMs":300})");
  // The clock starts after SetFaults, so the time of that request is not counted. Only a lower
  // bound is checked, because a busy machine may take longer.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Http().PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(FaultsTest, BadSwitchesChangeNothing) {
  // The fourth body pairs a valid failRate with an unknown key. The read-back at the end shows
  // that the valid half was not applied either.
  for (const std::string body :
       {R"({"failRate":2})", R"({"dropRate":-0.1})", R"({"latencyMs":"5"})",
        R"({"failRate":1,"colour":"red"})", "[]", "not json"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Http().PostJson("/admin/faults", body).status, 400);
  }
  EXPECT_EQ(Http().Get("/admin/faults").body, R"({"failRate":0,"latencyMs":0,"dropRate":0})");
}

// The switches can fail every request or break machines: only the holder of the admin token may
// use them, and a server started without one makes its own and writes it to its log.
TEST_F(FaultsTest, TheSwitchesAnswerOnlyTheAdminToken) {
  struct Case {
    const char* what;
    std::vector<std::string> headers;
  };
  // The wrong token has the right length and differs only in its last character; the prefix would
  // pass a comparison that stops at the shorter text.
  const Case cases[] = {
      {"no token", {}},
      {"a wrong token", {"Admin-Token: test-admin-token-5c1f"}},
      {"a prefix of the token", {"Admin-Token: test-admin-token"}},
      {"a customer's session", {TokenHeader(SignIn())}},
  };
  // This client is built without the admin token, because a client that has one adds it to /admin/
  // requests by itself and would hide the refusal.
  const HttpClient withoutToken(Http().Base());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(withoutToken.Get("/admin/faults", c.headers).status, 403);
    EXPECT_EQ(withoutToken.PostJson("/admin/faults", R"({"failRate":1})", c.headers).status, 403);
  }
  EXPECT_EQ(Http().Get("/admin/faults").body, R"({"failRate":0,"latencyMs":0,"dropRate":0})")
      << "no refused request changed anything";

  TempFolder folder;
  DevServerProcess server({"--db", folder.Path() + "/db"}, folder.Path() + "/log");
  // The log line may land a moment after the server has said it listens.
  std::string log;
  // The first look is immediate and up to 199 more follow at 25 ms, so the wait is about five
  // seconds at most.
  for (int i = 0; i < 200 && log.find("admin token ") == std::string::npos; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    log = ReadFile(folder.Path() + "/log");
  }
  const auto at = log.find("admin token ");
  ASSERT_NE(at, std::string::npos) << log;
  // The marker "admin token " is 12 characters long and the token runs to the next space. With the
  // marker at 100 and that space at 144, the token starts at 112 and has 144 - 100 - 12 = 32
  // characters.
  const std::string token = log.substr(at + 12, log.find(' ', at + 12) - at - 12);
  EXPECT_GE(token.size(), 32u);
  EXPECT_EQ(HttpClient(server.Base()).Get("/admin/faults").status, 403);
  EXPECT_EQ(HttpClient(server.Base(), token).Get("/admin/faults").status, 200);
}

// The outcome of 40 requests to a server started with a failure rate of one half.
std::string FailurePattern(const std::string& seed) {
  // The folder is declared before the server, so it is destroyed after it: the process has stopped
  // before its database and log are removed.
  TempFolder folder;
  DevServerProcess server({"--db", folder.Path() + "/db", "--fail-rate", "0.5", "--seed", seed},
                          folder.Path() + "/log");
  HttpClient http(server.Base());
  std::string pattern;
  for (int i = 0; i < 40; ++i) {
    // Only status 500 counts as F; another status or no reply at all gives a dot.
    pattern += http.Get("/pictures/banner-5-1.png").status == 500 ? 'F' : '.';
  }
  return pattern;
}

TEST(FaultSeedTest, SameSeedGivesTheSameFaults) {
  const auto first = FailurePattern("42");
  EXPECT_EQ(FailurePattern("42"), first);
  // Equal patterns alone would also come from a server that ignores the rate, so both outcomes
  // have to appear. The second seed shows that the pattern depends on the seed.
  EXPECT_NE(first.find('F'), std::string::npos);
  EXPECT_NE(first.find('.'), std::string::npos);
  EXPECT_NE(FailurePattern("43"), first);
}

}  // namespace
}  // namespace rorizar::devserver_test
