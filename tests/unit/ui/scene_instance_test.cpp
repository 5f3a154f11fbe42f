/*
 * Checks the look-up and the claim for a component kind of which a scene should hold one. A
 * look-up scans the current scene in tree order, remembers what it found, and reports nothing
 * about extras. A claim, made from Awake, lets the first instance stay and logs and destroys a
 * later one. Both depend on the scene being current, so the tests replace or drop it to show that
 * no instance carries over.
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
  std::size_t TooMuch() const {
    std::size_t n = 0;
    for (const auto& [level, line] : fake.log.Lines()) {
      n += level == LogLevel::Error && line == "Too much objects Manager" ? 1 : 0;
    }
    return n;
  }
};

// A kind that must stay single settles it as its instances wake; a look-up only reads.
class SingleManager final : public Component {
  // Registered under the same name as the plain Manager, so a refused claim logs the very line
  // that TooMuch() counts.
  RORIZAR_COMPONENT(Manager)
 public:
  // False before Awake too, so a false value alone doesn't prove that a claim was refused. The
  // test below also checks Destroyed() and the log.
  bool claimed = false;

 protected:
  void Awake() override { claimed = ClaimSceneInstance(*this); }
};

TEST_F(SceneInstanceTest, ALookUpFindsTheFirstInTreeOrderAndDestroysNothing) {
  // The overlay is added before the screen and is inactive, so creation order would give the wrong
  // answer here.
  View& hidden = scene->AddRoot(std::make_unique<View>("Overlay"), Scene::RootKind::Overlay);
  hidden.SetActive(false);
  Manager& overlay = hidden.AddComponent<Manager>();
  Manager& first = AddScreen("Screen").AddComponent<Manager>();
  EXPECT_EQ(SceneInstance<Manager>(), &first) << "the first in tree order, screens before overlays";
  EXPECT_FALSE(overlay.Destroyed());
  EXPECT_EQ(scene->FindAll<Manager>().size(), 2u);
  EXPECT_EQ(TooMuch(), 0u);
  RunFrame();
}

TEST_F(SceneInstanceTest, ASecondClaimantIsLoggedAndDestroyedAndTheFirstStays) {
  SingleManager& first = AddScreen("Screen").AddComponent<SingleManager>();
  View& hidden = scene->AddRoot(std::make_unique<View>("Overlay"), Scene::RootKind::Overlay);
  hidden.SetActive(false);
  SingleManager& extra = hidden.AddComponent<SingleManager>();
  EXPECT_TRUE(first.claimed);
  EXPECT_FALSE(extra.claimed);
  EXPECT_TRUE(extra.Destroyed());
  EXPECT_EQ(TooMuch(), 1u);
  EXPECT_EQ(SceneInstance<SingleManager>(), &first);
  // Destroyed() is already true, but the component stays in the tree until the frame's Destroy
  // step frees it.
  RunFrame();
  EXPECT_EQ(scene->FindAll<SingleManager>().size(), 1u);
  // Once the first has gone, a newcomer may take its place.
  Destroy(first.view());
  RunFrame();
  SingleManager& next = AddScreen("Next").AddComponent<SingleManager>();
  EXPECT_TRUE(next.claimed);
  EXPECT_EQ(SceneInstance<SingleManager>(), &next);
  EXPECT_EQ(TooMuch(), 1u);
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
  Destroy(first.view());
  // The first is marked but not yet freed here, so the cache has to test for destruction, not just
  // for a pointer. The same look-up after the frame covers the freed case.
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
  // The fixture's frame steps call through `scene`, so it is filled again after the check without
  // one.
  NewScene();
}

}  // namespace
}  // namespace rorizar
