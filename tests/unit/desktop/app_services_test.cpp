#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/command_line.hpp"
#include "platform/desktop/desktop_app_services.hpp"
#include "platform/web_address.hpp"
#include "tests/fakes/fake_log.hpp"

namespace rorizar {
namespace {

TEST(DesktopAppServices, ScreenshotsLandInTheCaptureFolderAndNeverOutsideIt) {
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  EXPECT_FALSE(app.CaptureScreenshot("a.png")) << "no capturer yet";
  std::vector<std::string> captured;
  const std::string folder = ::testing::TempDir() + "/rorizar-capture";
  // A folder left by an earlier run would let the is_directory check below pass without anything
  // being created.
  std::filesystem::remove_all(folder);
  app.SetCapturer(
      [&](const std::string& path, std::string&) {
        captured.push_back(path);
        return true;
      },
      folder);
  EXPECT_TRUE(app.CaptureScreenshot("Assets/Sreenshot01_780x1688__SceneIDMain.png"));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/Assets")) << "the folder is made first";
  EXPECT_FALSE(app.CaptureScreenshot("../outside.png"));
  EXPECT_FALSE(app.CaptureScreenshot("Assets/../../outside.png"));
  EXPECT_TRUE(app.CaptureScreenshot(folder + "/absolute.png"));
  // Refused paths never reach the capturer. "Assets/../../outside.png" starts inside the folder
  // but climbs one level above it, while an absolute path within the folder is accepted unchanged.
  EXPECT_EQ(captured,
            (std::vector<std::string>{folder + "/Assets/Sreenshot01_780x1688__SceneIDMain.png",
                                      folder + "/absolute.png"}));
  // Setting a capturer again replaces the former one, and its false becomes the result of
  // CaptureScreenshot.
  app.SetCapturer(
      [](const std::string&, std::string& error) {
        error = "disk full";
        return false;
      },
      folder);
  EXPECT_FALSE(app.CaptureScreenshot("b.png"));
}

// Screenshots show the customer's number: wherever they go, their folder is the owner's alone and
// each file is readable by the owner only, even where an earlier run left the folder open.
TEST(DesktopAppServices, ScreenshotFoldersAre0700AndTheirFiles0600) {
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  const std::string base = ::testing::TempDir() + "/rorizar-private-capture";
  std::filesystem::remove_all(base);
  // The mask drops the file type bits, so 0100600 reads as 0600. If stat fails, the zeroed struct
  // gives 0, which matches none of the expected modes.
  const auto mode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  };
  const auto writer = [](const std::string& path, std::string&) {
    std::ofstream(path) << "png";
    return true;
  };
  struct Case {
    const char* what;
    std::string folder;
    bool existsOpen;
  };
  const Case cases[] = {
      {"a new folder", base + "/new", false},
      {"a folder two levels down", base + "/deep/er", false},
      {"an open folder of an earlier run", base + "/open", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The explicit chmod makes the folder open whatever umask was in force when it was created.
    if (c.existsOpen) {
      std::filesystem::create_directories(c.folder);
      ::chmod(c.folder.c_str(), 0755);
    }
    ::umask(022);
    // Under umask 022 a new folder would normally get 0755 and the writer's file 0644, so the
    // modes expected below cannot come from a strict umask in the environment.
    app.SetCapturer(writer, c.folder);
    ASSERT_TRUE(app.CaptureScreenshot("Assets/shot.png"));
    EXPECT_EQ(mode(c.folder), 0700u);
    EXPECT_EQ(mode(c.folder + "/Assets"), 0700u);
    EXPECT_EQ(mode(c.folder + "/Assets/shot.png"), 0600u);
  }
  std::filesystem::remove_all(base);
}

// An xdg-open of our own, first on the path: it writes down each argument it was given, one per
// line, then stays, as xdg-open does when it runs a browser itself.
class StandInOpener : public ::testing::Test {
 protected:
  // A folder of each test's own: ctest may run the tests of this fixture side by side.
  StandInOpener()
      : folder_(::testing::TempDir() + "/rorizar-opener-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    // An args file from an earlier run would be taken for this run's answer.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::string script = folder_ + "/xdg-open";
    // The arguments are written to args.tmp and then renamed, so a reader that sees args sees all
    // of it. exec keeps the process id for sleep, so the number in pid still names the waiting
    // process. Output goes to /dev/null so that the sleeper doesn't hold the test's own output
    // open.
    std::ofstream(script) << "#!/bin/sh\nexec >/dev/null 2>&1\necho $$ > " << folder_
                          << "/pid\nfor a in \"$@\"; do echo \"$a\"; done > " << folder_
                          << "/args.tmp\nmv " << folder_ << "/args.tmp " << folder_
                          << "/args\nexec sleep 20\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The value is copied at once, because the setenv below may invalidate the pointer from
    // getenv. The old path stays behind the new folder, since the script itself needs mv and
    // sleep.
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
  }
  ~StandInOpener() override {
    setenv("PATH", oldPath_.c_str(), 1);
    // The stand-in that is still waiting goes now, not twenty seconds after the test.
    std::ifstream in(folder_ + "/pid");
    pid_t pid = 0;
    // Without a pid file the read fails and nothing is signalled. Zero must be kept out, as kill
    // would then signal the test's own process group.
    if (in >> pid && pid > 0) kill(pid, SIGTERM);
  }

  // Ends the stand-in now and forgets what it was given, ready for the next address.
  void EndStandIn() {
    std::ifstream in(folder_ + "/pid");
    pid_t pid = 0;
    if (in >> pid && pid > 0) kill(pid, SIGTERM);
    std::filesystem::remove(folder_ + "/pid");
    std::filesystem::remove(folder_ + "/args");
  }

  // What the stand-in was given, once it has written it down.
  std::string Arguments() {
    const std::string file = folder_ + "/args";
    // Waits at most 500 times 10 ms, about 5 seconds. After that the missing file reads as an
    // empty string, so the comparison fails instead of hanging.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
  std::string oldPath_;
};

TEST_F(StandInOpener, AddressGoesToXdgOpenAsOneArgumentWithoutWaitingForIt) {
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  const std::string url = "https://example.org/a?b=1;touch${IFS}x&c=$(id)|d `e` 'f'";
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(app.OpenURL(url));
  // The stand-in stays 20 seconds; a client that waited for it would hang that long.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(Arguments(), url + "\n");
}

TEST_F(StandInOpener, AddressesOfOtherKindsAreNotHandedOn) {
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://a\nb"}) {
    EXPECT_FALSE(app.OpenURL(url)) << url << " is said to be opened";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/args"));
  app.OpenURL("tel://+73422000000");
  EXPECT_EQ(Arguments(), "tel://+73422000000\n");
}

// A scheme is case-insensitive: the screens pass "HTTPS://..." links, and the opener once refused
// them in silence. They are handed on with the scheme in lower case, the rest untouched.
TEST_F(StandInOpener, ASchemeInAnyCaseIsHandedOnInLowerCase) {
  struct Case {
    const char* link;
    bool webLink;  // passes the check the screens make before they open a link
    const char* handed;
  };
  const Case cases[] = {
      {"HTTPS://Example.org/Page?Q=A", true, "https://Example.org/Page?Q=A"},
      {"Http://example.org", true, "http://example.org"},
      {"TEL:+73422000000", false, "tel:+73422000000"},
      {"MailTo:support@example.org", false, "mailto:support@example.org"},
  };
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(IsWebAddress(c.link), c.webLink);
    app.OpenURL(c.link);
    EXPECT_EQ(Arguments(), std::string(c.handed) + "\n");
    EndStandIn();
  }
  EXPECT_FALSE(log.Contains("unknown kind"));
}

// Without xdg-open nothing can open an address, and the caller hears so to tell the customer.
TEST(DesktopOpener, WithoutXdgOpenAnAddressIsNotOpened) {
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", "/nonexistent", 1);
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  const bool opened = app.OpenURL("https://example.org/");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(log.Contains("xdg-open is not available"));
}

TEST(CommandLine, ReadsTheDesktopOptions) {
  std::string error;
  auto cl = ParseCommandLine(
      {"--headless", "--fast", "--scale", "1.5", "--lang", "en", "--location", "58.01,56.25",
       "--set", "servAddress=http://127.0.0.1:1", "--script", "s", "--screenshots", "d"},
      error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_FLOAT_EQ(cl->scale, 1.5f);
  EXPECT_EQ(cl->language, "English");
  ASSERT_TRUE(cl->location);
  EXPECT_FLOAT_EQ(cl->location->first, 58.01f);
  EXPECT_EQ(cl->settings.at(0).second, "http://127.0.0.1:1");
  // The first entry spells out its type because the list's element type is deduced from it. The
  // rows cover a zero and a non-numeric scale, an unknown language, a first coordinate of 91, a
  // setting without a name and an option without its value.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--scale", "0"},
                                              {"--scale", "nine"},
                                              {"--lang", "de"},
                                              {"--location", "91,0"},
                                              {"--set", "=x"},
                                              {"--screenshots"}}) {
    EXPECT_FALSE(ParseCommandLine(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
  // "none" is a valid value that leaves the location unset, unlike the malformed one above, which
  // fails the whole parse.
  cl = ParseCommandLine({"--location", "none"}, error);
  ASSERT_TRUE(cl);
  EXPECT_FALSE(cl->location);
}

}  // namespace
}  // namespace rorizar
