/*
 * Polls the screenshot key once per frame and, on a press, joins the running counter, the stored
 * screen size and the active scene's name into a file name for the capture.
 */
#include "shell/make_screenshot_by_mouse_click.hpp"

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"

namespace rorizar {

std::string MakeScreenshotByMouseClick::ScreenshotName(std::int32_t counter, int width, int height,
                                                       const std::string& sceneName) {
  char number[16];
  // At least two digits: 3 gives "03", while 100 keeps all three.
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(counter));
  return "Assets/Sreenshot" + std::string(number) + "_" + std::to_string(width) + "x" +
         std::to_string(height) + "__SceneID" + sceneName + ".png";
}

void MakeScreenshotByMouseClick::Awake() {
  // The screen's pixel size, taken once, as the capture's name reports it.
  width_ = platform().app.ScreenWidth();
  height_ = platform().app.ScreenHeight();
}

void MakeScreenshotByMouseClick::Update() {
  if (!Runtime::Current().input().GetKeyDown(Key::Screenshot)) return;
  AppServices& app = platform().app;
  const std::string name = ScreenshotName(counter_, width_, height_, app.ActiveSceneName());
  if (!app.CaptureScreenshot(name)) platform().log.Warning("The screenshot was not saved: " + name);
  // Advances after a failed capture too, so the name in the warning is not used for the next one.
  ++counter_;
}

}  // namespace rorizar
