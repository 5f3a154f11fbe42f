#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar::testing {

// Records every lifecycle hook as "view:Hook" into a journal shared by a whole tree. A hook can
// also run an action, for tests where a hook changes the tree it is being called from.
class Probe final : public Component {
  RORIZAR_COMPONENT(Probe)
 public:
  using Action = std::function<void(Probe&, std::string_view hook)>;
  explicit Probe(std::vector<std::string>* journal, Action action = {})
      : journal_(journal), action_(std::move(action)) {}

 protected:
  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override { Record("Update"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(std::string_view hook) {
    journal_->push_back(view().name() + ":" + std::string(hook));
    if (action_) action_(*this, hook);
  }
  std::vector<std::string>* journal_;
  Action action_;
};

// A scene on fake services and a 30 fps virtual clock, with the scene's update and destroy steps
// in the frame the way the app registers them.
class SceneTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 30;

  SceneTest() {
    runtime.On(FrameStep::Update, [this] { scene->UpdateComponents(); });
    runtime.On(FrameStep::Destroy, [this] { scene->FreeDestroyed(); });
    scene->Start();
  }

  void RunFrame() {
    clock.Advance(kFrame);
    runtime.RunFrame();
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) RunFrame();
  }
  // A started scene's new screen root; views added under it wake and enable as they attach.
  View& AddScreen(std::string name) {
    return scene->AddRoot(std::make_unique<View>(std::move(name)), Scene::RootKind::Screen);
  }
  // The old scene goes first: scenes are current in a stack, so the new one must not be
  // created while the old one still exists and is about to be unloaded.
  void NewScene(bool start = true) {
    scene.reset();
    scene = std::make_unique<Scene>(fake.platform());
    if (start) scene->Start();
  }

  // Declared before the scene: hooks that run while the scene unloads still write here.
  std::vector<std::string> journal;
  VirtualClock clock;
  fakes::FakePlatform fake;
  Runtime runtime{clock, fake.log};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(fake.platform());
};

}  // namespace rorizar::testing
