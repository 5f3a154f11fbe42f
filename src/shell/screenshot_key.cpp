/*
 * Polls for the screenshot key on every update and, on a press, asks the app services for a
 * capture under a name built from the counter, the screen size and the active scene.
 */
#include "shell/screenshot_key.hpp"

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"

namespace rorizar {

std::string MakeScreenshotByMouseClick::ScreenshotName(std::int32_t counter, int width, int height,
                                                       const std::string& sceneName) {
  // Two digits at least: 3 gives "03" and 120 gives "120". The longest 32-bit value takes 11
  // characters, so it fits with its terminator.
  char number[16];
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(counter));
  return "Screenshot" + std::string(number) + "_" + std::to_string(width) + "x" +
         std::to_string(height) + "__SceneID" + sceneName + ".png";
}

void MakeScreenshotByMouseClick::Update() {
  if (!Runtime::Current().input().GetKeyDown(Key::Screenshot)) return;
  AppServices& app = platform().app;
  // Read at each capture: the window may have been resized since the last one.
  const std::string name =
      ScreenshotName(counter_, app.ScreenWidth(), app.ScreenHeight(), app.ActiveSceneName());
  if (!app.CaptureScreenshot(name)) platform().log.Warning("The screenshot was not saved: " + name);
  ++counter_;
}

}  // namespace rorizar
