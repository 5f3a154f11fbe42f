/*
 * Checks how the single instance of a component type is found in the current scene: which one
 * wins, how long the answer is kept, and what a scene change does to it. The tests add Manager
 * components to the fixture's scene and call SceneInstance, which takes no scene, so the result
 * depends on which scene is current. The order of calls matters, because a successful lookup fixes
 * the answer until that instance is gone.
 */
#include "platform/ui/scene_instance.hpp"

#include <gtest/gtest.h>

#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

class Manager final : public Component {
  RORIZAR_COMPONENT(Manager)
};

class SceneInstanceTest : public testing::SceneTest {
 protected:
  // Matches both level and exact text, so a test can tell one report from a repeated one.
  std::size_t TooMuch() const {
    std::size_t n = 0;
    for (const auto& [level, line] : fake.log.Lines()) {
      n += level == LogLevel::Error && line == "Too much objects Manager" ? 1 : 0;
    }
    return n;
  }
};

TEST_F(SceneInstanceTest, TwoInstancesLogTheErrorAndTheExtraIsDestroyed) {
  Manager& first = AddScreen("Screen").AddComponent<Manager>();
  View& hidden = scene->AddRoot(std::make_unique<View>("Overlay"), Scene::RootKind::Overlay);
  // Made inactive before the component is added, so the lookup is shown to count components on
  // inactive views too.
  hidden.SetActive(false);
  Manager& extra = hidden.AddComponent<Manager>();
  EXPECT_EQ(SceneInstance<Manager>(), &first) << "the first in tree order, screens before overlays";
  EXPECT_EQ(TooMuch(), 1u);
  EXPECT_TRUE(extra.Destroyed());
  EXPECT_EQ(scene->FindAll<Manager>().size(), 1u);
  EXPECT_EQ(SceneInstance<Manager>(), &first);
  EXPECT_EQ(TooMuch(), 1u) << "reported once";
  RunFrame();
}

TEST_F(SceneInstanceTest, InstanceIsCachedWhileItLivesAndFoundAgainWhenItIsGone) {
  EXPECT_EQ(SceneInstance<Manager>(), nullptr);
  Manager& first = AddScreen("Screen").AddComponent<Manager>();
  ASSERT_EQ(SceneInstance<Manager>(), &first);
  // A later one does not replace the cached instance and is not looked at while it lives.
  Manager& later = AddScreen("Later").AddComponent<Manager>();
  EXPECT_EQ(SceneInstance<Manager>(), &first);
  EXPECT_EQ(TooMuch(), 0u);
  EXPECT_FALSE(later.Destroyed());
  // No frame runs before the next lookup: a destroyed instance must stop being the answer at once,
  // not when it is freed.
  Destroy(first.view());
  EXPECT_EQ(SceneInstance<Manager>(), &later);
  RunFrame();
  EXPECT_EQ(SceneInstance<Manager>(), &later);
}

TEST_F(SceneInstanceTest, NewSceneStartsWithoutTheInstancesOfTheOldOne) {
  AddScreen("Screen").AddComponent<Manager>();
  ASSERT_NE(SceneInstance<Manager>(), nullptr);
  NewScene();
  EXPECT_EQ(SceneInstance<Manager>(), nullptr);
  Manager& fresh = AddScreen("Screen").AddComponent<Manager>();
  EXPECT_EQ(SceneInstance<Manager>(), &fresh);
  EXPECT_EQ(TooMuch(), 0u);
  scene.reset();
  EXPECT_EQ(SceneInstance<Manager>(), nullptr) << "no scene, no instance";
  NewScene();
}

}  // namespace
}  // namespace rorizar
