/*
 * Runs the server program with different arguments and judges it by exit code, output and the
 * database file it leaves. RunServerProgram is for runs that end by themselves, and
 * DevServerProcess for servers that must stay up while requests are sent. The exit codes tell the
 * outcomes apart: 0 for help or a normal stop, 2 for bad options, 1 when the port or database
 * cannot be used.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

TEST(CommandLineTest, HelpListsTheOptions) {
  const auto run = RunServerProgram({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* option :
       {"--port", "--db", "--reset", "--fixed-code", "--order-step-ms", "--refuse-volume",
        "--fail-rate", "--latency-ms", "--drop-rate", "--seed", "/admin/faults"}) {
    EXPECT_TRUE(Contains(run.output, option)) << option;
  }
}

TEST(CommandLineTest, BadOptionsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mention;
  };
  // Covers an unknown option, a missing value, a port above 65535, a rate above 1 and text in
  // place of a number. The output must name the option at fault.
  const std::vector<Case> cases = {
      {{"--colour", "red"}, "--colour"},       {{"--port"}, "--port"},
      {{"--port", "70000"}, "--port"},         {{"--fixed-code", "12"}, "--fixed-code"},
      {{"--fail-rate", "1.5"}, "--fail-rate"}, {{"--order-step-ms", "soon"}, "--order-step-ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mention);
    const auto run = RunServerProgram(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.output, c.mention)) << run.output;
  }
}

TEST(CommandLineTest, BusyPortIsReported) {
  TempFolder folder;
  DevServerProcess first({"--db", folder.Path() + "/a"}, folder.Path() + "/log");
  // The second server gets its own database, so the port is the one thing the two can clash over.
  const auto run =
      RunServerProgram({"--port", std::to_string(first.Port()), "--db", folder.Path() + "/b"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.output, "cannot listen")) << run.output;
}

TEST(CommandLineTest, ForeignFileIsKeptUntilResetIsAsked) {
  TempFolder folder;
  const auto path = folder.Path() + "/db";
  {
    // The inner scope closes the stream, so the text is on disk before the server opens the file.
    std::ofstream out(path, std::ios::binary);
    out << "these are someone's notes, not a database";
  }
  // Port 0 lets the system pick a free port, which leaves the file as the reason for the refusal.
  const auto refused = RunServerProgram({"--port", "0", "--db", path});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(ReadFile(path), "these are someone's notes, not a database");

  DevServerProcess reset({"--db", path, "--reset"}, folder.Path() + "/log");
  HttpClient http(reset.Base());
  EXPECT_EQ(http.PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
  EXPECT_EQ(reset.Stop(), 0);
}

TEST(CommandLineTest, DataSurvivesARestartAndResetClearsIt) {
  TempFolder folder;
  const auto path = folder.Path() + "/db";
  const std::vector<std::string> args = {"--db", path, "--fixed-code", "1234"};
  std::string token;
  {
    DevServerProcess server(args, folder.Path() + "/log");
    HttpClient http(server.Base());
    ASSERT_EQ(http.PostJson("/api/v1/register", R"({"phone":"79001234567"})").status, 200);
    const auto login = http.PostJson("/api/v1/login", R"({"phone":"79001234567","code":1234})");
    ASSERT_EQ(login.status, 200);
    // Takes the 64 characters after the first :" in the reply, so the token must be the first
    // string value there and exactly that long.
    token = login.body.substr(login.body.find(":\"") + 2, 64);
    ASSERT_EQ(
        http.PostJson("/api/v1/user/update", R"({"fullname":"Анна"})", {TokenHeader(token)}).status,
        200);
    // The server has to be down before the next block starts another on the same database.
    EXPECT_EQ(server.Stop(), 0);
  }
  {
    // No new sign-in here: the old token must work after the restart, along with the saved name.
    DevServerProcess server(args, folder.Path() + "/log");
    const auto user = FetchUser(HttpClient(server.Base()), token);
    EXPECT_EQ(user.fullname, "Анна");
  }
  {
    auto resetArgs = args;
    resetArgs.push_back("--reset");
    DevServerProcess server(resetArgs, folder.Path() + "/log");
    // A 403 shows that the reset removed the sign-in as well.
    EXPECT_EQ(HttpClient(server.Base()).Get("/api/v1/user", {"token: " + token}).status, 403);
  }
}

}  // namespace
}  // namespace rorizar::devserver_test
