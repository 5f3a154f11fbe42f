#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/feedback_screen.hpp"
#include "account/user_profile_screen.hpp"
#include "backend/json.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::account_test {

using fakes::ClientHarness;
using fakes::FakeHttp;

inline const std::string kService = "http://127.0.0.1:8080";
inline const std::string kUpdateUrl = kService + "/api/v1/user/update";
inline const std::string kLogoutUrl = kService + "/api/v1/logout";
inline const std::string kFeedbackUrl = kService + "/api/v1/feedback";

constexpr std::int32_t kProfileScreen = Screen::Profile;
constexpr std::int32_t kFeedbackScreen = Screen::Feedback;
// Shows nothing that loads: somewhere to go so that a screen can be shown again.
constexpr std::int32_t kSettingsScreen = Screen::Settings;

inline User Customer() {
  User user;
  user.phone = "79041234567";
  user.region = Region{5, "Пермь"};
  user.fullname = "Анна";
  user.email = "anna@example.org";
  user.birthday = "01.02.1990";
  user.gender = "Женский";
  user.smsMailing = true;
  user.emailMailing = false;
  user.vk_support = "https://vk.example/rorizar";
  return user;
}

// The service as the profile and feedback see it: an update answers with the customer record it
// was sent, as the service keeps it; logout and feedback answer with an empty object. Anything
// else fails like a missing network.
class AccountTest : public ::testing::Test {
 public:
  explicit AccountTest(std::string language = "Russian",
                       std::vector<std::pair<std::string, std::string>> settings = {}) {
    ClientHarness::Options options;
    options.language = std::move(language);
    options.settings = std::move(settings);
    client = std::make_unique<ClientHarness>(std::move(options));
    client->fakes.http.SetHandler([this](const HttpRequest& request) {
      if (request.url == kUpdateUrl) return FakeHttp::Ok(updateReply(request.body.value_or("")));
      if (request.url == kLogoutUrl || request.url == kFeedbackUrl) return FakeHttp::Ok("{}");
      return FakeHttp::Unreachable("nothing scripted for " + request.url);
    });
    client->Frames(1);
  }

  // Signed in with `user` (set in place, so no other screen's start-up traffic runs) and on the
  // screen at `index`, its filling done.
  void SignedInOn(std::int32_t index, User user = Customer(), std::string token = "token-1") {
    manager().State().userInfo.access_token = std::move(token);
    manager().State().userInfo.user = std::move(user);
    manager().SwitchScreen(index);
    client->Frames(3);
  }

  AppManager& manager() {
    AppManager* m = client->Get<AppManager>("AppManager");
    if (m == nullptr) throw std::runtime_error("the layout has no AppManager");
    return *m;
  }
  UserProfileScreen& profile() {
    auto* p = client->Get<UserProfileScreen>("ProfileScreen");
    if (p == nullptr) throw std::runtime_error("the layout has no UserProfileScreen");
    return *p;
  }
  FeedbackScreen& feedback() {
    auto* f = client->Get<FeedbackScreen>("FeedbackScreen");
    if (f == nullptr) throw std::runtime_error("the layout has no FeedbackScreen");
    return *f;
  }

  std::vector<HttpRequest> Sent(const std::string& url) const {
    return client->fakes.http.SentTo(url);
  }
  // The customer record of the update sent `index`-th.
  User SentUser(std::size_t index = 0) const {
    const auto sent = Sent(kUpdateUrl);
    if (index >= sent.size()) throw std::runtime_error("no such update was sent");
    return FromJson<User>(sent[index].body.value_or(""));
  }

  std::unique_ptr<ClientHarness> client;
  std::function<std::string(const std::string&)> updateReply = [](const std::string& body) {
    return R"({"user":)" + body + "}";
  };
};

}  // namespace rorizar::account_test
