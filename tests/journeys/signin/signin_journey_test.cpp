// A first-time customer signs in: phone, SMS, one wrong code, the right code, the agreement and
// the home screen, with every request the client sends checked on the way.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;

const std::string kService = "http://127.0.0.1:8080";
const std::string kToken = "journey-token-5f1c";

std::string SessionReply() {
  return R"({"access_token":")" + kToken +
         R"(","user":{"phone":"89041234567","fullname":"Анна","pointsCount":40,)"
         R"("region":{"tid":5,"name":"Пермь"},"tel_support":"+7 (342) 111-22-33"}})";
}

// The service as the customer's phone meets it: the SMS request is accepted, the code 2468 is
// the right one, and the home screen's reads get small but valid answers.
HttpResponse Service(const HttpRequest& request) {
  const std::string path = request.url.substr(kService.size());
  if (path == "/api/v1/register") return FakeHttp::Ok("{}");
  if (path == "/api/v1/login") {
    const User sent = FromJson<User>(request.body.value_or("{}"));
    if (sent.code == 2468) return FakeHttp::Ok(SessionReply());
    return FakeHttp::Status(400, R"({"message":"wrong phone or code"})");
  }
  if (path == "/api/v1/user") return FakeHttp::Ok(SessionReply());
  if (path == "/api/v1/vodomats") return FakeHttp::Ok(R"({"vodomats":[]})");
  if (path == "/api/v1/orders") return FakeHttp::Ok(R"({"orders":[]})");
  if (path == "/api/v1/stocks") return FakeHttp::Ok(R"({"articles":[],"banners":[]})");
  if (path == "/api/v1/regions") return FakeHttp::Ok(R"({"regions":[]})");
  return FakeHttp::Status(404, "no such endpoint: " + path);
}

bool IsUuid(const std::string& text) {
  static const std::regex uuid(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, uuid);
}

// A sign-in request: a JSON POST that carries no session token of either spelling.
void ExpectSignInPost(const HttpRequest& r, const std::string& path, const User& body) {
  SCOPED_TRACE(path);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, kService + path);
  EXPECT_EQ(FakeHttp::Header(r, "content-type"), "application/json");
  EXPECT_FALSE(FakeHttp::Header(r, "token").has_value());
  const auto key = FakeHttp::Header(r, "Idempotency-Key");
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(IsUuid(*key)) << *key;
  EXPECT_EQ(r.body, ToJson(body));
  EXPECT_FALSE(r.multipart.has_value());
}

TEST(SignInJourney, PhoneSmsCodeAgreementHomeWithEveryRequestChecked) {
  ClientHarness client;
  client.fakes.http.SetHandler(Service);
  client.Frames(1);
  AppManager* manager = client.Get<AppManager>("AppManager");
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(client.Visible("LoginScreen"));
  EXPECT_FALSE(client.Visible("BottomBar"));
  EXPECT_EQ(client.fakes.http.SentCount(), 0u) << "a signed-out start asks the service nothing";

  // Phone entry, formatted while typed.
  client.Type("LoginScreen/Phone/Input", "89041234567");
  EXPECT_EQ(client.Text("LoginScreen/Formatted"), "8 (904) 123-45-67");
  ASSERT_TRUE(client.Tap("LoginScreen/GetSms"));
  client.Frames(2);
  ASSERT_TRUE(client.Visible("CodeScreen"));
  // The leading 8 goes out as the 7 it stands for, so the number is one account however typed.
  EXPECT_EQ(client.Text("CodeScreen/Phone"), "+79041234567");

  User customer;
  customer.phone = "+79041234567";
  ASSERT_EQ(client.fakes.http.SentCount(), 1u);
  ExpectSignInPost(client.fakes.http.Sent()[0].request, "/api/v1/register", customer);

  // A wrong code first.
  client.Type("CodeScreen/CodePanel/Input", "1111");
  client.Frames(2);
  EXPECT_EQ(client.Text("PopUp/Message"), "Неверный код");
  EXPECT_EQ(client.Text("CodeScreen/CodePanel/Input"), "");
  EXPECT_EQ(manager->codeAttempts, 1);
  ASSERT_EQ(client.fakes.http.SentCount(), 2u);
  customer.code = 1111;
  ExpectSignInPost(client.fakes.http.Sent()[1].request, "/api/v1/login", customer);

  // The right one.
  client.Type("CodeScreen/CodePanel/Input", "2468");
  client.Frames(2);
  ASSERT_EQ(client.fakes.http.SentCount(), 3u);
  customer.code = 2468;
  ExpectSignInPost(client.fakes.http.Sent()[2].request, "/api/v1/login", customer);
  EXPECT_NE(FakeHttp::Header(client.fakes.http.Sent()[1].request, "Idempotency-Key"),
            FakeHttp::Header(client.fakes.http.Sent()[2].request, "Idempotency-Key"))
      << "two codes are two requests, not a repeat of one";

  ASSERT_TRUE(client.Visible("AgreementScreen"));
  EXPECT_EQ(manager->State().userInfo.access_token, kToken);
  EXPECT_EQ(client.fakes.store.Durable("userInfo"), ToJson(manager->State().userInfo));
  EXPECT_EQ(client.fakes.store.GetString("phoneNumber"), "+79041234567");
  EXPECT_EQ(client.fakes.store.GetString("phoneToShow"), "+ 7 (904) 123-45-67");

  // The agreement asks the service nothing.
  ASSERT_TRUE(client.Tap("AgreementScreen/Continue"));
  EXPECT_TRUE(client.Visible("AgreementScreen"));
  ASSERT_TRUE(client.Tap("AgreementScreen/Agree/Toggle"));
  client.Frames(1);
  EXPECT_EQ(client.fakes.http.SentCount(), 3u);
  ASSERT_TRUE(client.Tap("AgreementScreen/Continue"));
  client.RunFor(2);

  EXPECT_TRUE(client.Visible("HomeScreen"));
  EXPECT_TRUE(client.Visible("BottomBar"));
  EXPECT_EQ(manager->activeScreenIndex, Screen::Home);
  EXPECT_EQ(manager->prevScreenIndex, Screen::Agreement);

  // Whatever the home screen reads, it reads as the new customer: every request carries the new
  // session's token in the spelling its kind uses, and none reached an unknown endpoint.
  const auto& sent = client.fakes.http.Sent();
  std::set<std::string> asked;
  for (std::size_t i = 3; i < sent.size(); ++i) {
    const HttpRequest& r = sent[i].request;
    SCOPED_TRACE(r.method + " " + r.url);
    ASSERT_EQ(r.url.rfind(kService, 0), 0u);
    EXPECT_NE(Service(r).status, 404);
    if (r.decodePicture) continue;
    if (r.method == "GET") {
      EXPECT_EQ(FakeHttp::HeaderExact(r, "token"), kToken);
      EXPECT_FALSE(r.body.has_value());
    } else {
      EXPECT_EQ(FakeHttp::HeaderExact(r, "Token"), kToken);
    }
    asked.insert(r.url);
  }
  // Home loads the new customer's record, the machines and, none being held, the promotions.
  EXPECT_EQ(asked, (std::set<std::string>{kService + "/api/v1/user", kService + "/api/v1/vodomats",
                                          kService + "/api/v1/stocks"}));
  EXPECT_FALSE(manager->State().noInternet);
  EXPECT_FALSE(client.fakes.log.Contains(kToken)) << "the token never reaches the log";
  // Nor the customer's number, in any of its spellings.
  for (const char* phone : {"9041234567", "904) 123-45-67", "904 123 45 67"}) {
    EXPECT_FALSE(client.fakes.log.Contains(phone)) << phone;
  }
}

}  // namespace
}  // namespace rorizar
