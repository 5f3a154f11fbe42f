#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/fakes/child_process.hpp"

namespace rorizar {
namespace {

using journey::ProgramResult;
using journey::RunProgram;
using journey::TempFolder;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kDemoLayout = std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/client/layout";

// The client run headless and fast on the demo layout with a script written into `folder`.
class ClientRun : public ::testing::Test {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the client opens it. The returned path is also what the client's messages start with.
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = folder.Path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // An empty `data` means the folder's own data directory. Passing the same directory to two runs
  // lets the second see what the first stored.
  std::vector<std::string> Args(const std::string& script, const std::string& data = "") {
    return {kClient,
            "--headless",
            "--fast",
            "--lang",
            "ru",
            "--layout",
            kDemoLayout,
            "--data-dir",
            data.empty() ? folder.Path() + "/data" : data,
            "--screenshots",
            folder.Path() + "/shots",
            "--script",
            script};
  }

  // For tests that don't need the script's path; those that check a message call Script and Args
  // themselves.
  ProgramResult Run(const std::string& name, const std::string& text) {
    return RunProgram(Args(Script(name, text)));
  }

  // The failure line among what the client wrote to its error stream (log lines and, in
  // sanitizer builds, the leak checker's report stand around it).
  static std::string FailureLine(const std::string& err, const std::string& script) {
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
      // rfind from position 0 is a test for a prefix, so a log line that mentions the script
      // further in does not match.
      if (line.rfind(script + ":", 0) == 0) return line;
    }
    // Carries the whole error stream, so that the failed comparison shows what the client did say.
    return "(no failure line in: " + err + ")";
  }

  TempFolder folder;
};

// Typing "Привет" must count 6 changes, one for each letter and not for each of its 12 UTF-8
// bytes. After a wait of 1.5 s the clock must show whole seconds, "1 s".
TEST_F(ClientRun, PassingScriptExitsZeroWithItsShots) {
  const ProgramResult r = Run("pass.script",
                              "tap @DemoScreen.Press\n"
                              "expect DemoScreen/Clicks text=1\n"
                              "type DemoScreen/Name Привет\n"
                              "expect DemoScreen/Changes text=6\n"
                              "expect DemoScreen/Name text=Привет\n"
                              "wait 1.5\n"
                              "expect DemoScreen/Clock text=1 s\n"
                              "shot typed\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string shot = folder.Path() + "/shots/typed.png";
  EXPECT_NE(r.out.find("shot " + shot + " (from the renderer)"), std::string::npos) << r.out;
  // Rules out an empty or tiny file; the picture itself is not compared here.
  EXPECT_GT(std::filesystem::file_size(shot), 5000u);
}

TEST_F(ClientRun, FailingExpectExitsOneNamingTheLine) {
  const std::string script = Script("fail.script",
                                    "tap @DemoScreen.Press\n"
                                    "\n"
                                    "expect DemoScreen/Clicks text=3\n"
                                    "tap @DemoScreen.Press\n");
  const ProgramResult r = RunProgram(Args(script));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(FailureLine(r.err, script),
            script + ":3: expected DemoScreen/Clicks text=\"3\", found text=\"1\"");
}

TEST_F(ClientRun, TapOnHiddenElementFails) {
  const std::string script = Script("hidden.script", "tap DemoScreen/Hidden\n");
  const ProgramResult r = RunProgram(Args(script));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(FailureLine(r.err, script),
            script + ":1: expected DemoScreen/Hidden to be tappable, found it hidden");
}

TEST_F(ClientRun, MalformedScriptDoesNotStart) {
  const std::string script = Script("bad.script", "tap A\nhover B\n");
  const ProgramResult r = RunProgram(Args(script));
  // A script that cannot be parsed gives 2, apart from the 1 of a script that ran and failed.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(script + ":2: unknown command 'hover'"), std::string::npos) << r.err;
}

TEST_F(ClientRun, QuittingWithTheBackKeyEndsNormallyAndKeepsTheStore) {
  const std::string data = folder.Path() + "/kept";
  ProgramResult r = RunProgram(Args(Script("quit.script",
                                           "tap @DemoScreen.Press\n"
                                           "tap @DemoScreen.Press\n"
                                           "back\n"),
                                    data));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The next run finds the count the first one flushed on its way out.
  r = RunProgram(Args(Script("again.script", "expect DemoScreen/Clicks text=2\n"), data));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Steps after the one that quit would never run: the run fails instead of passing unchecked.
TEST_F(ClientRun, AClientEndingBeforeTheScriptsLastStepFailsTheRun) {
  const ProgramResult r = RunProgram(Args(Script("early.script",
                                                 "tap @DemoScreen.Press\n"
                                                 "back\n"
                                                 "expect DemoScreen/Clicks text=never reached\n"),
                                          folder.Path() + "/early"));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("early.script:2: expected the client to run on for the steps after this "
                       "one, found it ended here"),
            std::string::npos)
      << r.err;
}

TEST_F(ClientRun, RunWithoutScriptStopsAfterItsSeconds) {
  // Spelled out instead of taken from Args, which adds a script. The 2 seconds must come to 60
  // frames, 30 a second.
  const ProgramResult r = RunProgram({kClient, "--headless", "--fast", "--layout", kDemoLayout,
                                      "--data-dir", folder.Path() + "/data", "--seconds", "2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("ran 60 frames"), std::string::npos) << r.out;
}

// The real window under a virtual X display, and a screenshot read back from it.
TEST_F(ClientRun, WindowJourneyUnderXvfb) {
  if (!journey::OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string script = Script("window.script",
                                    "tap @DemoScreen.Press\n"
                                    "expect DemoScreen/Clicks text=1\n"
                                    "type DemoScreen/Name Окно\n"
                                    "shot window\n");
  const ProgramResult r = RunProgram(
      // SDL's X11 and D-Bus helpers keep memory that the leak checker of sanitizer builds cannot
      // attribute (their libraries are unloaded by then): the window run counts no leaks.
      {"env",
       "ASAN_OPTIONS=detect_leaks=0",
       "xvfb-run",
       "-a",
       "-s",
       "-screen 0 1280x1024x24",
       kClient,
       "--fast",
       "--lang",
       "ru",
       "--scale",
       "1",
       "--layout",
       kDemoLayout,
       "--data-dir",
       folder.Path() + "/data",
       "--screenshots",
       folder.Path() + "/shots",
       "--script",
       script},
      180);
  // ASSERT and not EXPECT, because the lines below need the picture this run writes.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string shot = folder.Path() + "/shots/window.png";
  EXPECT_NE(r.out.find("shot " + shot + " (from the window)"), std::string::npos) << r.out;
  cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
  // A failed load gives an error surface with no pixel data, so the test must stop here before it
  // reads any.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // With a scale of 1 a layout unit is one pixel, which the pixel position below relies on.
  EXPECT_EQ(cairo_image_surface_get_width(png), 390);
  EXPECT_EQ(cairo_image_surface_get_height(png), 844);
  // The green Press button (layout x 24..184, y 676..728) as the window showed it.
  const auto* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  // Layout y grows upwards and image rows go down, so y 690 is row 844 - 690 = 154. The stride is
  // in bytes, so the row is added before the cast; column 40 then counts whole pixels. Both lie
  // within the button.
  const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + (844 - 690) * stride)[40];
  // The mask drops the top byte, which holds alpha or is unused, and leaves red, green and blue.
  EXPECT_EQ(p & 0xFFFFFF, 0x29D124u);
  // The pixel data belongs to the surface, so this comes after the last read.
  cairo_surface_destroy(png);
}

// The journey that `./dev run` plays without a display: a sign-in against the real development
// backend, then every main screen, each with a screenshot.
TEST_F(ClientRun, DemoJourneyAgainstTheDevServer) {
  if (!std::filesystem::exists(kDevServer)) GTEST_SKIP() << "the devserver is not built";
  // A local of the test, so the server lives through the client's run and is gone before the
  // fixture removes the folder.
  journey::DevServer server(kDevServer, folder.Path());
  const std::string script =
      std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/demo.script";
  // Leaves out the --layout and --lang that Args would add, and points the client at the server
  // through --set.
  const ProgramResult r = RunProgram(
      {kClient, "--headless", "--fast", "--data-dir", folder.Path() + "/data", "--screenshots",
       folder.Path() + "/shots", "--set", "servAddress=" + server.Address(), "--script", script},
      180);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Every shot the script names was written.
  const std::string text = journey::ReadWholeFile(script);
  // With multiline, ^ and $ match at each line; without it they would match at the ends of the
  // whole text. A line "shot login" captures "login" and asks for shots/login.png. The iterator
  // refers to both the text and the regex, so both are named variables that outlive the loop.
  const std::regex shotLine(R"(^shot (\S+)$)", std::regex::multiline);
  int shots = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), shotLine);
       it != std::sregex_iterator(); ++it) {
    ++shots;
    const std::string path = folder.Path() + "/shots/" + (*it)[1].str() + ".png";
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // Without this floor the test would pass if the pattern matched no line and the loop checked
  // nothing.
  EXPECT_GE(shots, 5);
}

}  // namespace
}  // namespace rorizar
