#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/json.hpp"
#include "platform/ui/text_input.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_fixture.hpp"

namespace rorizar::signin_test {

using fakes::ClientHarness;
using fakes::FakeHttp;

// The service address and paths of the real layout.
inline const std::string kService = "http://127.0.0.1:8080";
inline const std::string kRegisterUrl = kService + "/api/v1/register";
inline const std::string kLoginUrl = kService + "/api/v1/login";
inline const std::string kRegionsUrl = kService + "/api/v1/regions";
inline const std::string kUpdateUserUrl = kService + "/api/v1/user/update";
inline const std::string kStocksUrl = kService + "/api/v1/stocks";

constexpr const char* kWrongCodeReply = R"({"error":"wrong phone or code"})";

using fakes::Manager;
using fakes::ShownScreen;

inline TextInput& Field(ClientHarness& client, std::string_view path) {
  TextInput* field = client.Get<TextInput>(path);
  if (field == nullptr) throw std::runtime_error("no text field at " + std::string(path));
  return *field;
}

// A customer who has never signed in, on the phone entry screen, one frame in.
inline std::unique_ptr<ClientHarness> FirstStart(ClientHarness::Options options = {}) {
  options.start = true;
  auto client = std::make_unique<ClientHarness>(std::move(options));
  // The SMS request's reply is dropped by the client: any success will do. Everything else a
  // test scripts itself, and an unscripted request fails loudly as unreachable.
  client->fakes.http.SetHandler([](const HttpRequest& request) {
    if (request.url == kRegisterUrl) return FakeHttp::Ok("{}");
    return FakeHttp::Unreachable("nothing scripted for " + request.url);
  });
  client->Frames(1);
  return client;
}

// A customer who asked for the code for `phone` and now sees the code entry screen.
inline std::unique_ptr<ClientHarness> OnCodeScreen(const std::string& phone = "79041234567",
                                                   ClientHarness::Options options = {}) {
  auto client = FirstStart(std::move(options));
  client->Type("LoginScreen/Phone/Input", phone);
  client->Tap("LoginScreen/GetSms");
  client->Frames(1);
  return client;
}

inline std::string SessionReply(const std::string& token,
                                const std::string& phone = "79041234567") {
  return R"({"access_token":")" + token + R"(","user":{"phone":")" + phone +
         R"(","fullname":"Анна","tel_support":"+7 (342) 111-22-33","firstTime":false}})";
}

// A signed-in customer on the screen at `screenIndex`, the session holding `token`. The session
// is set in place rather than restored, so that no other screen's start-up traffic runs first.
inline std::unique_ptr<ClientHarness> SignedInOn(std::int32_t screenIndex,
                                                 const std::string& token = "token-1") {
  auto client = FirstStart();
  Manager(*client).State().userInfo = FromJson<UserInfo>(SessionReply(token));
  Manager(*client).SwitchScreen(screenIndex);
  client->Frames(1);
  return client;
}

// The JSON bodies of the requests sent to `url`, in order.
inline std::vector<std::string> BodiesSentTo(ClientHarness& client, const std::string& url) {
  std::vector<std::string> bodies;
  for (const HttpRequest& r : client.fakes.http.SentTo(url)) bodies.push_back(r.body.value_or(""));
  return bodies;
}

}  // namespace rorizar::signin_test
