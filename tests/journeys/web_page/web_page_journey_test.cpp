// The payment page with the real web view: the client in a window on a virtual X display (the web
// view needs one), driven by a script, against the development backend on 127.0.0.1. The test
// checks what the script cannot see: the backend's record of the card and the client's log of
// the page's events.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/child_process.hpp"
#include "tests/journeys/end_to_end/service_calls.hpp"

namespace rorizar {
namespace {

using journey::DevServer;
using journey::DevServerOptions;
using journey::ProgramResult;
using journey::RunningProgram;
using journey::ServiceCalls;
using journey::TempFolder;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kScripts = std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/";
const std::string kPhone = "79001234567";

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (std::filesystem::exists(dirs.substr(start, end - start) + "/" + program)) return true;
    start = end + 1;
  }
  return false;
}

// A virtual X display of the test's own, on a number no other test of this run uses.
class VirtualDisplay {
 public:
  VirtualDisplay() : number_(300 + static_cast<int>(::getpid() % 600)) {
    server_ = std::make_unique<RunningProgram>(std::vector<std::string>{
        "Xvfb", ":" + std::to_string(number_), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ready_ = std::filesystem::exists(socket);
  }
  bool Ready() const { return ready_; }
  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int number_;
  bool ready_ = false;
  std::unique_ptr<RunningProgram> server_;
};

std::vector<std::string> LinesWith(const std::string& text, const std::string& fragment) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (line.find(fragment) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

TEST(WebPageJourney, ACardBoundOnTheFormPageAppearsInTheProfile) {
  for (const auto& binary : {kClient, kDevServer}) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
  }
  if (!OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb to give the web view a display";
  VirtualDisplay display;
  ASSERT_TRUE(display.Ready()) << "Xvfb did not start";

  TempFolder folder;
  DevServerOptions options;
  // The backend's admin switches want a token; this journey uses none of them.
  const std::string adminToken = "web-page-journey-admin";
  options.extraArgs = {"--admin-token", adminToken};
  DevServer server(kDevServer, folder.Path(), options);
  const ServiceCalls service(server.Address(), adminToken);

  RunningProgram client(
      {"env", "DISPLAY=" + display.Name(), kClient, "--lang", "ru", "--location", "none", "--scale",
       "1", "--data-dir", folder.Path() + "/data", "--screenshots", folder.Path() + "/shots",
       "--set", "servAddress=" + server.Address(), "--script",
       kScripts + "web_page_add_card.script"},
      folder.Path());
  const ProgramResult result = client.Finish(240);
  ASSERT_EQ(result.exitCode, 0) << result.out << "\n--- stderr\n" << result.err.substr(0, 20000);

  // The backend holds exactly the one card the page bound, under its last four digits.
  const User customer = service.Customer(service.SignIn(kPhone));
  ASSERT_TRUE(customer.cards);
  ASSERT_EQ(customer.cards->size(), 1u);
  EXPECT_EQ((*customer.cards)[0].mask, std::optional<std::string>("•••• 1111"));

  // Every page the form showed (the form, the refusal, the done page) was logged as loaded, and
  // each load was followed by the browser the page runs in, sent back through the message
  // channel.
  const auto loaded = LinesWith(result.err, "CallOnLoaded[");
  const auto fromPage = LinesWith(result.err, "CallFromJS[ua=");
  EXPECT_GE(loaded.size(), 3u) << result.err.substr(0, 20000);
  EXPECT_EQ(fromPage.size(), loaded.size());
  for (const auto& line : loaded) EXPECT_NE(line.find("/cards/form/"), std::string::npos) << line;
  EXPECT_TRUE(LinesWith(result.err, "CallOnError[").empty());
  EXPECT_TRUE(LinesWith(result.err, "WebViewWindowInit: refused").empty());
}

TEST(WebPageJourney, WithoutADisplayTheOverlaySaysSoAndCloses) {
  for (const auto& binary : {kClient, kDevServer}) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
  }
  TempFolder folder;
  DevServer server(kDevServer, folder.Path(), DevServerOptions{});
  RunningProgram client(
      {kClient, "--headless", "--fast", "--lang", "ru", "--location", "none", "--data-dir",
       folder.Path() + "/data", "--screenshots", folder.Path() + "/shots", "--set",
       "servAddress=" + server.Address(), "--script", kScripts + "web_page_headless.script"},
      folder.Path());
  const ProgramResult result = client.Finish(120);
  ASSERT_EQ(result.exitCode, 0) << result.out << "\n--- stderr\n" << result.err.substr(0, 20000);
  EXPECT_EQ(LinesWith(result.err, "WebViewWindowInit: this device cannot show web pages").size(),
            1u);
  EXPECT_TRUE(LinesWith(result.err, "CallOn").empty());
}

}  // namespace
}  // namespace rorizar
