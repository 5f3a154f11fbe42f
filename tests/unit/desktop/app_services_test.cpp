#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line.hpp"
#include "platform/desktop/desktop_app_services.hpp"
#include "tests/fakes/fake_log.hpp"

namespace rorizar {
namespace {

TEST(DesktopAppServices, ScreenshotsLandInTheCaptureFolderAndNeverOutsideIt) {
  fakes::FakeLog log;
  DesktopAppServices app({"/layout", "/data"}, log, 780, 1688);
  EXPECT_FALSE(app.CaptureScreenshot("a.png")) << "no capturer yet";
  std::vector<std::string> captured;
  const std::string folder = ::testing::TempDir() + "/rorizar-capture";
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
  EXPECT_EQ(captured,
            (std::vector<std::string>{folder + "/Assets/Sreenshot01_780x1688__SceneIDMain.png",
                                      folder + "/absolute.png"}));
  app.SetCapturer(
      [](const std::string&, std::string& error) {
        error = "disk full";
        return false;
      },
      folder);
  EXPECT_FALSE(app.CaptureScreenshot("b.png"));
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
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--scale", "0"},
                                              {"--scale", "nine"},
                                              {"--lang", "de"},
                                              {"--location", "91,0"},
                                              {"--set", "=x"},
                                              {"--screenshots"}}) {
    EXPECT_FALSE(ParseCommandLine(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
  cl = ParseCommandLine({"--location", "none"}, error);
  ASSERT_TRUE(cl);
  EXPECT_FALSE(cl->location);
}

}  // namespace
}  // namespace rorizar
