#include <gtest/gtest.h>

#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar {
namespace {

// Regression: ending an older scene or runtime first used to restore the one it had replaced,
// leaving a dangling or wrong current one behind.
TEST(CurrentScene, IsTheNewestLiveOneWhateverOrderTheyEndIn) {
  fakes::FakePlatform fakes;
  auto first = std::make_unique<Scene>(fakes.platform());
  auto second = std::make_unique<Scene>(fakes.platform());
  EXPECT_EQ(Scene::Current(), second.get());
  first.reset();
  EXPECT_EQ(Scene::Current(), second.get());
  auto third = std::make_unique<Scene>(fakes.platform());
  second.reset();
  EXPECT_EQ(Scene::Current(), third.get());
  third.reset();
  EXPECT_EQ(Scene::Current(), nullptr);
}

TEST(CurrentRuntime, IsTheNewestLiveOneWhateverOrderTheyEndIn) {
  fakes::FakeLog log;
  VirtualClock clock;
  auto first = std::make_unique<Runtime>(clock, log);
  auto second = std::make_unique<Runtime>(clock, log);
  first.reset();
  EXPECT_EQ(Runtime::TryCurrent(), second.get());
  second.reset();
  EXPECT_EQ(Runtime::TryCurrent(), nullptr);
}

}  // namespace
}  // namespace rorizar
