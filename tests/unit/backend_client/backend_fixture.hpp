#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/web_handler.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_fixture.hpp"

namespace rorizar::backend_test {

using fakes::ClientHarness;
using fakes::FakeHttp;

inline constexpr const char* kService = "http://svc.test";

inline std::string At(const std::string& path) {
  return std::string(kService) + path;
}

// The real layout with fakes, first started (no stored session: the phone entry screen), with
// the service address pointed at a name that only the fake answers.
class BackendTest : public ::testing::Test {
 protected:
  BackendTest() : client(Options()) { client.Frames(1); }

  static ClientHarness::Options Options() {
    ClientHarness::Options options;
    options.settings = {{"servAddress", kService}};
    return options;
  }

  AppManager& Manager() { return fakes::Manager(client); }
  WebHandler& Web() { return fakes::Web(client); }
  FakeHttp& Http() { return client.fakes.http; }

  void SignIn(std::optional<std::string> token) {
    Manager().State().userInfo.access_token = std::move(token);
  }

  bool LoadingShown() { return client.Visible("Backend/Loading"); }
  bool NoInternetShown() { return client.Visible("NoInternet"); }

  // Runs frames until the task has ended, failing the test after `seconds` of virtual time.
  template <class T>
  bool Finish(Task<T>& task, double seconds = 10) {
    return client.RunUntil([&] { return task.Done(); }, seconds);
  }

  // The requests sent to one address.
  std::vector<HttpRequest> SentTo(const std::string& path) { return Http().SentTo(At(path)); }

  ClientHarness client;
};

}  // namespace rorizar::backend_test
