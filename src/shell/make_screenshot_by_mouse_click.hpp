#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/component.hpp"

namespace rorizar {

// Development aid: the screenshot key saves a capture of the screen, numbered from 1.
class MakeScreenshotByMouseClick final : public Component {
  RORIZAR_COMPONENT(MakeScreenshotByMouseClick)
 public:
  // "Assets/Sreenshot03_1080x1920__SceneIDMain.png" for the third capture of a 1080 x 1920
  // screen in the scene named Main.
  static std::string ScreenshotName(std::int32_t counter, int width, int height,
                                    const std::string& sceneName);

 protected:
  void Update() override;

 private:
  std::int32_t counter_ = 1;
};

}  // namespace rorizar
