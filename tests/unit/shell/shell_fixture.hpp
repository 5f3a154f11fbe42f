#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_manager.hpp"
#include "shell/pop_up.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/record_defaults_guard.hpp"

namespace rorizar::shell_test {

using fakes::ClientHarness;

constexpr double kFrame = ClientHarness::kFrame;

using ResetRecordDefaults = fakes::RecordDefaultsGuard;

// A client whose scene has not started yet, so a test can fill the store, change the manager's
// scene values or add views before start-up runs.
inline std::unique_ptr<ClientHarness> Unstarted(
    std::vector<std::pair<std::string, std::string>> settings = {},
    std::string language = "Russian") {
  ClientHarness::Options options;
  options.settings = std::move(settings);
  options.language = std::move(language);
  options.start = false;
  return std::make_unique<ClientHarness>(std::move(options));
}

inline AppManager& Manager(ClientHarness& client) {
  AppManager* manager = client.Get<AppManager>("AppManager");
  if (manager == nullptr) throw std::runtime_error("the layout has no AppManager");
  return *manager;
}

inline PopUp& Panel(ClientHarness& client) {
  PopUp* popUp = client.Get<PopUp>("PopUp");
  if (popUp == nullptr) throw std::runtime_error("the layout has no PopUp");
  return *popUp;
}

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
  std::vector<std::string> shown;
  for (View* screen : client.scene->Screens()) {
    if (screen->ActiveInHierarchy()) shown.push_back(screen->name());
  }
  return shown;
}

}  // namespace rorizar::shell_test
