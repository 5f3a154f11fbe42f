#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/client_components.hpp"
#include "app/layout_loader.hpp"
#include "app/script_driver.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/ui/input_router.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::desktop_test {

// The small layout the journeys run on: one demo screen with a button, a hidden and a covered
// button, a text field that counts its changes, a list; and a second screen, inactive.
inline std::string DemoLayoutDir() {
  return std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/client/layout";
}

inline LayoutFiles InMemory(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

// One screen made of `children` (a JSON list of views), in a scene of its own.
inline LayoutFiles OneScreen(const std::string& children, const std::string& overlays = "") {
  std::map<std::string, std::string> files;
  files["scene.json"] = std::string(R"({"screens": ["s.json"], "overlays": [)") +
                        (overlays.empty() ? "" : "\"o.json\"") + "]}";
  files["s.json"] = R"({"name": "S", "rect": [0, 0, 390, 844], "components": [{"type": "Canvas"},
      {"type": "Image", "color": [255, 255, 255]}], "children": )" +
                    children + "}";
  if (!overlays.empty()) files["o.json"] = overlays;
  return InMemory(std::move(files));
}

inline fakes::ClientHarness::Options WithFiles(LayoutFiles files,
                                               std::string language = "Russian") {
  fakes::ClientHarness::Options o;
  o.files = std::move(files);
  o.language = std::move(language);
  return o;
}

// Drives scripts in-process over the test harness: frames of virtual time, the real input router
// and the real renderer.
class HarnessHost final : public ScriptHost {
 public:
  explicit HarnessHost(fakes::ClientHarness& client)
      : client_(client), router_(*client.scene, client.runtime.input()) {}

  Scene& scene() override { return *client_.scene; }
  Runtime& runtime() override { return client_.runtime; }
  InputRouter& input() override { return router_; }
  const ComponentRegistry& registry() override { return ClientComponents(); }
  bool Frame() {
    client_.Frames(1);
    ++frames;
    return !client_.fakes.app.QuitRequested();
  }
  bool Shot(const std::string& path, std::string& source, std::string& error) override {
    renderer.Render(*client_.scene, router_.State());
    source = "from the renderer";
    return renderer.WritePng(path, error);
  }
  std::string ScreenshotFolder() override { return folder; }
  ScriptPage* page() override { return shownPage; }
  bool TypeCharacter(const std::string& character) override {
    if (!typing) return false;
    return ScriptHost::TypeCharacter(character);
  }

  SceneRenderer renderer{1};
  ScriptPage* shownPage = nullptr;
  bool typing = true;  // false: a device with no way to type
  std::string folder = ::testing::TempDir() + "/rorizar-shots";
  int frames = 0;

 private:
  fakes::ClientHarness& client_;
  InputRouter router_;
};

}  // namespace rorizar::desktop_test
