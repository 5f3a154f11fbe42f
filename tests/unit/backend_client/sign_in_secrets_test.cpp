#include <gtest/gtest.h>

#include <string>

#include "backend/json.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::backend_test {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;

// The customer signs in through the screens, the first login attempt fails with the session in
// its error body, and the home screen then loads with the token in every reply: no line written
// on the way may hold the token, though the replies themselves are logged.
TEST(SignInSecrets, NoLogLineOfASignInThroughTheScreensShowsTheToken) {
  const std::string token = "eyJ0eXAiOiJKV1QifQ.c2VjcmV0LTQy.c2ln";
  const std::string session = R"({"access_token":")" + token +
                              R"(","user":{"phone":"79041234567","fullname":"Анна",)"
                              R"("firstTime":false}})";
  ClientHarness client;
  int logins = 0;
  client.fakes.http.SetHandler([&](const HttpRequest& request) {
    if (request.url.find("/api/v1/login") != std::string::npos && logins++ == 0) {
      return FakeHttp::Status(502, session);
    }
    return FakeHttp::Ok(session);
  });
  client.Frames(1);

  client.Type("LoginScreen/Phone/Input", "79041234567");
  ASSERT_TRUE(client.Tap("LoginScreen/GetSms"));
  client.Frames(2);
  client.Type("CodeScreen/CodePanel/Input", "2468");
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("NoInternet"); }));
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("AgreementScreen"); }));
  ASSERT_TRUE(client.Tap("AgreementScreen/Agree/Toggle"));
  ASSERT_TRUE(client.Tap("AgreementScreen/Continue"));
  client.RunFor(5);

  AppManager* manager = SceneInstance<AppManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->State().userInfo.access_token, token) << "the sign-in did not complete";
  EXPECT_EQ(logins, 2);
  const auto lines = client.fakes.log.Lines();
  bool loggedAReply = false;
  for (const auto& [level, line] : lines) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(line.find("c2VjcmV0LTQy"), std::string::npos) << line;
    EXPECT_EQ(line.find("9041234567"), std::string::npos) << "the customer's number: " << line;
    loggedAReply = loggedAReply || line.find("\"access_token\"") != std::string::npos;
  }
  EXPECT_TRUE(loggedAReply) << "expected the session replies in the log, masked";
  // The requests after sign-in did carry it.
  bool sentWithToken = false;
  for (const auto& sent : client.fakes.http.Sent()) {
    sentWithToken = sentWithToken || FakeHttp::Header(sent.request, "token") == token;
  }
  EXPECT_TRUE(sentWithToken);
}

}  // namespace
}  // namespace rorizar::backend_test
