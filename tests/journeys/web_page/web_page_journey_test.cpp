// The payment page with the real web view: the client in a window on a virtual X display (the web
// view needs one), driven by a script, against the development backend on 127.0.0.1. The test
// checks what the script cannot see: the backend's record of the card and the client's log of
// the page's events.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/child_process.hpp"
#include "tests/fakes/virtual_display.hpp"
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
// The backend's switches take this token; the journey only reads what the backend holds.
const std::string kAdminToken = "journey-admin-token-web-page";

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
  journey::VirtualDisplay display(300, 600);
  ASSERT_TRUE(display.Ready()) << "Xvfb did not start";

  TempFolder folder;
  DevServerOptions options;
  options.extraArgs = {"--admin-token", kAdminToken};
  DevServer server(kDevServer, folder.Path(), options);
  const ServiceCalls service(server.Address(), kAdminToken);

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
  // The form's address is the key to the customer's account on it: no log line holds it whole.
  EXPECT_FALSE(std::regex_search(result.err, std::regex("/cards/form/[0-9a-f]{64}")));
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

// The toolkit libraries the web page and the file chooser bring; a run that shows neither must
// not have loaded them.
const std::regex kToolkitLibrary("lib(gtk-3|gdk-3|webkit2gtk|javascriptcoregtk|rorizar_gtk)");

std::vector<std::string> MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) files.push_back(line.substr(slash));
  }
  return files;
}

TEST(WebPageJourney, AHeadlessRunThatWantsAPageMapsNoToolkitLibrary) {
  for (const auto& binary : {kClient, kDevServer}) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
  }
  TempFolder folder;
  DevServer server(kDevServer, folder.Path(), DevServerOptions{});
  // Up to the notice the overlay shows for want of a page, then a pause in real time in which
  // the running client's mappings are read.
  const std::string script = folder.Path() + "/maps.script";
  {
    std::ifstream journey(kScripts + "web_page_headless.script");
    std::ofstream out(script);
    std::string line;
    while (std::getline(journey, line)) {
      out << line << "\n";
      if (line.rfind("shot ", 0) == 0) break;
    }
    out << "wait 5\n";
  }
  RunningProgram client({kClient, "--headless", "--lang", "ru", "--location", "none", "--data-dir",
                         folder.Path() + "/data", "--screenshots", folder.Path() + "/shots",
                         "--set", "servAddress=" + server.Address(), "--script", script},
                        folder.Path());
  ASSERT_TRUE(client.WaitForOutput("01-no-web-view", 90)) << client.Finish(5).err;
  const std::vector<std::string> files = MappedFiles(client.Pid());
  const ProgramResult result = client.Finish(60);
  ASSERT_EQ(result.exitCode, 0) << result.out << "\n--- stderr\n" << result.err.substr(0, 20000);
  // The web view was asked for, and the mappings are the live client's own.
  EXPECT_EQ(LinesWith(result.err, "WebViewWindowInit: this device cannot show web pages").size(),
            1u);
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& file) {
    return file.find("libcairo") != std::string::npos;
  })) << "no drawing library among the mappings read";
  for (const std::string& file : files) {
    EXPECT_FALSE(std::regex_search(file, kToolkitLibrary)) << file;
  }
}

}  // namespace
}  // namespace rorizar
