#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_manager.hpp"
#include "shell/pop_up.hpp"
#include "tests/fakes/client_fixture.hpp"

namespace rorizar::shell_test {

using fakes::ClientHarness;

constexpr double kFrame = ClientHarness::kFrame;

using fakes::Manager;
using fakes::Panel;
using fakes::Unstarted;

inline std::string StoredSession(const std::string& token) {
  return R"({"access_token":")" + token + R"(","user":{"phone":"79001112233","fullname":"Anna"}})";
}

// A signed-in client on the home screen, one frame in (the first frame lasts no time at all).
inline std::unique_ptr<ClientHarness> SignedIn(std::string language = "Russian") {
  auto client = Unstarted({}, std::move(language));
  client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  client->scene->Start();
  client->Frames(1);
  return client;
}

// A client on the phone entry screen after a first start, one frame in.
inline std::unique_ptr<ClientHarness> FirstStart(std::string language = "Russian") {
  auto client = Unstarted({}, std::move(language));
  client->scene->Start();
  client->Frames(1);
  return client;
}

// The names of the registry's screens that are shown.
inline std::vector<std::string> ShownScreens(ClientHarness& client) {
  return fakes::ShownScreenNames(client);
}

}  // namespace rorizar::shell_test
