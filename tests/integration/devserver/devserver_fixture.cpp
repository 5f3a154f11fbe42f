/*
 * Runs each test against a real server process and talks to it over HTTP. SetUp starts the process
 * and then a client bound to its address; the sign-in, card, order and fault helpers go through
 * that client, while the log and database helpers read files in the test's folder. Both restart
 * paths keep that folder, so the data outlives the process, but they replace the process and the
 * client together. A reference from Http() or an address taken earlier is therefore stale after a
 * restart.
 */
#include "devserver_fixture.hpp"

#include <thread>

#include "backend/json.hpp"

namespace rorizar::devserver_test {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> DevServerTest::AllArgs() const {
  std::vector<std::string> args = {"--db",          DatabasePath(),    "--fixed-code",
                                   kCode,           "--order-step-ms", "100",
                                   "--admin-token", kAdminToken};
  // Extras go after the defaults, so a fixture may repeat one: CrashReplayTest's command line
  // holds --order-step-ms 100 and later --order-step-ms 50.
  const auto extra = ServerArgs();
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

void DevServerTest::SetUp() {
  server_ = std::make_unique<DevServerProcess>(AllArgs(), folder_.Path() + "/server.log");
  http_ = std::make_unique<HttpClient>(server_->Base(), kAdminToken);
}

void DevServerTest::TearDown() {
  // Null when the constructor threw in SetUp, which leaves nothing to stop.
  if (!server_) return;
  EXPECT_TRUE(server_->Running()) << "the server ended during the test; its log:\n" << Log();
  EXPECT_EQ(server_->Stop(), 0) << "the server did not stop cleanly; its log:\n" << Log();
}

void DevServerTest::Restart() {
  // The old server must end first: make_unique starts the new one before the assignment destroys
  // the old, and two would share the database. A failed assertion leaves only this method, not the
  // calling test.
  ASSERT_EQ(server_->Stop(), 0) << Log();
  server_ = std::make_unique<DevServerProcess>(AllArgs(), folder_.Path() + "/server.log");
  http_ = std::make_unique<HttpClient>(server_->Base(), kAdminToken);
}

void DevServerTest::CrashAndRestart() {
  server_->Kill();
  server_ = std::make_unique<DevServerProcess>(AllArgs(), folder_.Path() + "/server.log");
  http_ = std::make_unique<HttpClient>(server_->Base(), kAdminToken);
}

std::string DevServerTest::Log() const {
  return ReadFile(folder_.Path() + "/server.log");
}

std::string DevServerTest::SettledLog() {
  // The counter survives restarts, so each mark is new and an earlier call's line cannot match.
  // The " 404" after it in the search keeps /log-mark/1 from matching /log-mark/10.
  const auto mark = "/log-mark/" + std::to_string(++logMarks_);
  EXPECT_EQ(Http().Get(mark).status, 404);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string log = Log();
  while (!Contains(log, "GET " + mark + " 404") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = Log();
  }
  EXPECT_TRUE(Contains(log, "GET " + mark + " 404")) << "the log never showed " << mark;
  return log;
}

std::string DevServerTest::DatabaseBytes() const {
  // In SQLite's WAL mode, committed rows can stay in the -wal file until a checkpoint, so the main
  // file alone could miss them.
  return ReadFile(DatabasePath()) + ReadFile(DatabasePath() + "-wal");
}

std::string DevServerTest::SignIn(const std::string& phone) {
  const auto registered = Http().PostJson("/api/v1/register", "{\"phone\":\"" + phone + "\"}");
  EXPECT_EQ(registered.status, 200) << registered.body;
  const auto login = Http().PostJson(
      "/api/v1/login", "{\"phone\":\"" + phone + "\",\"code\":" + std::string(kCode) + "}");
  EXPECT_EQ(login.status, 200) << login.body;
  const auto session = FromJson<UserInfo>(login.body);
  return session.access_token.value_or("");
}

User FetchUser(const HttpClient& http, const std::string& token) {
  const auto reply = http.Get("/api/v1/user", {"token: " + token});
  EXPECT_EQ(reply.status, 200) << reply.body;
  UserInfo session;
  session.access_token = token;
  FromJsonOverwrite(reply.body, session);
  return session.user.value_or(User{});
}

User DevServerTest::CurrentUser(const std::string& token) {
  return FetchUser(Http(), token);
}

std::string DevServerTest::BindCard(const std::string& token, const std::string& number) {
  const auto started = Http().PostEmpty("/api/v1/user/cards/bind", {TokenHeader(token)});
  EXPECT_EQ(started.status, 200) << started.body;
  const auto form = FromJson<CardResp>(started.body).formUrl.value_or("");
  const auto before = CurrentUser(token).cards.value_or(std::vector<Card>{});
  const auto submitted =
      Http().PostForm(form, {{"number", number}, {"expiry", "12/39"}, {"cvc", "123"}});
  EXPECT_EQ(submitted.status, 200) << submitted.body;
  const auto after = CurrentUser(token).cards.value_or(std::vector<Card>{});
  // A 200 from the form is not enough: the list must grow by exactly one, say from 0 to 1, before
  // its last entry is taken as the new card.
  if (after.size() != before.size() + 1) {
    ADD_FAILURE() << "the form bound no card";
    return "";
  }
  return after.back().bindingId.value_or("");
}

std::vector<Rorizar> DevServerTest::AllMachines(const std::string& token) {
  const auto reply = Http().Get("/api/v1/vodomats", {"token: " + token});
  EXPECT_EQ(reply.status, 200) << reply.body;
  return FromJson<Vodomats>(reply.body).vodomats;
}

void DevServerTest::SetFaults(const std::string& json) {
  const auto reply = Http().PostJson("/admin/faults", json);
  ASSERT_EQ(reply.status, 200) << reply.body;
}

std::vector<std::string> DevServerTest::FollowOrder(const std::string& token, std::int32_t id,
                                                    const std::string& word,
                                                    std::chrono::milliseconds limit) {
  std::vector<std::string> seen;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto reply = Http().Get("/api/v1/order/" + std::to_string(id), {"token: " + token});
    if (reply.status != 200) {
      ADD_FAILURE() << "order " << id << ": " << reply.status << " " << reply.body;
      return seen;
    }
    const auto status = FromJson<BuyResp>(reply.body).order.value_or(Order{}).waterStatus;
    const auto text = status.value_or("");
    // Only consecutive repeats are merged, so polls of A, A, B, A give A, B, A. A status shorter
    // than the 20 ms pause can be missed.
    if (seen.empty() || seen.back() != text) seen.push_back(text);
    if (Contains(text, word)) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Running out of time adds no failure here; the caller must check that the last status holds the
  // word.
  return seen;
}

}  // namespace rorizar::devserver_test
