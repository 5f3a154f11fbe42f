#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/component.hpp"

namespace rorizar {

// Development aid: the screenshot key (R in a window) saves a capture of the screen into the
// screenshots folder, numbered from 1. The class keeps the name the layout binds.
class MakeScreenshotByMouseClick final : public Component {
  RORIZAR_COMPONENT(MakeScreenshotByMouseClick)
 public:
  // "Screenshot03_1080x1920__SceneIDMain.png" for the third capture of a 1080 x 1920 screen in
  // the scene named Main, a plain name that the app services save in the screenshots folder.
  static std::string ScreenshotName(std::int32_t counter, int width, int height,
                                    const std::string& sceneName);

 protected:
  void Update() override;

 private:
  std::int32_t counter_ = 1;
};

}  // namespace rorizar
