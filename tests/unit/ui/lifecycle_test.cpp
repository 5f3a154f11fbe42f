/*
 * Checks when components get Awake, OnEnable, Start, Update, OnDisable and OnDestroy while views
 * are loaded, switched, instantiated, destroyed and unloaded. Probes on a small tree write lines
 * such as A1:OnEnable into one shared journal, and a test compares the lines that a step added.
 * Take empties the journal, so a call whose result is dropped discards the lines of the setup.
 * Start and Update arrive with a frame, as does OnDestroy unless the whole scene goes. Some probes
 * carry a callback that changes the tree in the middle of a walk, where hooks could be lost or
 * doubled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/prefab.hpp"
#include "platform/ui/signal.hpp"
#include "platform/ui/view.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

using testing::Probe;
using Strings = std::vector<std::string>;

// Root
//   A
//     A1
//     A2
//   B
//   C (inactive)
//     C1
class LifecycleTest : public testing::SceneTest {
 protected:
  LifecycleTest() { NewScene(false); }  // loading is what the first tests look at
  // On return the journal holds the Awake and OnEnable lines of the load, so a test that is not
  // about loading calls Take before its first step.
  void Load() {
    auto root = std::make_unique<View>("Root");
    root->AddComponent<Probe>(&journal);
    View& a = root->AddChild("A");
    a.AddComponent<Probe>(&journal);
    a.AddChild("A1").AddComponent<Probe>(&journal);
    a.AddChild("A2").AddComponent<Probe>(&journal);
    root->AddChild("B").AddComponent<Probe>(&journal);
    View& c = root->AddChild("C");
    c.AddComponent<Probe>(&journal);
    c.AddChild("C1").AddComponent<Probe>(&journal);
    // Switched off before the scene starts, so C and C1 wake without ever having been enabled.
    c.SetActive(false);
    EXPECT_TRUE(journal.empty()) << "nothing wakes before the scene starts";
    // The scene owns the tree from here on and root is null, so tests reach views by path through
    // V.
    scene->AddRoot(std::move(root), Scene::RootKind::Screen);
    scene->Start();
  }
  // The path must exist. ASSERT_NE does not compile in a function that returns a value, so the
  // check can only name the path before the dereference.
  View& V(const char* path) {
    View* v = scene->Find(path);
    EXPECT_NE(v, nullptr) << path;
    return *v;
  }
  // The journal since the last call.
  Strings Take() { return std::exchange(journal, {}); }
};

// The whole tree wakes before the first OnEnable, so an enable hook can count on every loaded
// component being awake. C and C1 wake but are not enabled.
TEST_F(LifecycleTest, LoadWakesEverythingThenEnablesActiveViewsParentFirst) {
  Load();
  EXPECT_EQ(Take(), (Strings{"Root:Awake", "A:Awake", "A1:Awake", "A2:Awake", "B:Awake", "C:Awake",
                             "C1:Awake", "Root:OnEnable", "A:OnEnable", "A1:OnEnable",
                             "A2:OnEnable", "B:OnEnable"}));
}

TEST_F(LifecycleTest, DeactivationDisablesChildrenFirstAndActivationEnablesParentFirst) {
  Load();
  Take();
  V("Root/A").SetActive(false);
  EXPECT_EQ(Take(), (Strings{"A1:OnDisable", "A2:OnDisable", "A:OnDisable"}));
  V("Root/A").SetActive(false);
  EXPECT_EQ(Take(), Strings{}) << "a second deactivation changes nothing";
  V("Root/A").SetActive(true);
  EXPECT_EQ(Take(), (Strings{"A:OnEnable", "A1:OnEnable", "A2:OnEnable"}));
  // Children go before their parent, but siblings keep their forward order: A1, A2, A, then B,
  // then Root.
  V("Root").SetActive(false);
  EXPECT_EQ(Take(), (Strings{"A1:OnDisable", "A2:OnDisable", "A:OnDisable", "B:OnDisable",
                             "Root:OnDisable"}))
      << "the inactive C subtree has nothing to disable";
}

TEST_F(LifecycleTest, InactiveChildStaysDisabledThroughItsParentsActivation) {
  Load();
  V("Root/A/A2").SetActive(false);
  // Drops the OnDisable that A2 got from its own deactivation, so A2 must be absent from the trip
  // below.
  Take();
  V("Root").SetActive(false);
  V("Root").SetActive(true);
  EXPECT_EQ(Take(), (Strings{"A1:OnDisable", "A:OnDisable", "B:OnDisable", "Root:OnDisable",
                             "Root:OnEnable", "A:OnEnable", "A1:OnEnable", "B:OnEnable"}));
  EXPECT_FALSE(V("Root/A/A2").ActiveInHierarchy());
  // Changing a child's own flag under an inactive parent delivers nothing either way.
  V("Root").SetActive(false);
  Take();
  // The flags set here take effect only when Root comes back: A2 returns, and C and C1 are enabled
  // for the first time.
  V("Root/C").SetActive(true);
  V("Root/A/A2").SetActive(true);
  EXPECT_EQ(Take(), Strings{});
  V("Root").SetActive(true);
  EXPECT_EQ(Take(), (Strings{"Root:OnEnable", "A:OnEnable", "A1:OnEnable", "A2:OnEnable",
                             "B:OnEnable", "C:OnEnable", "C1:OnEnable"}));
}

TEST_F(LifecycleTest,
       DestroyDisablesChildrenFirstAtOnceAndDestroysChildrenFirstAtTheEndOfTheFrame) {
  Load();
  Take();
  bool destroyed = false;
  runtime.On(FrameStep::Update, [&] {
    // The handler stays registered for the second frame, where Root/A no longer exists and V would
    // fail.
    if (destroyed) return;
    destroyed = true;
    journal.push_back("destroying");
    Destroy(V("Root/A"));
    journal.push_back("destroy returned");
  });
  runtime.On(FrameStep::Render, [&] { journal.push_back("render"); });
  RunFrame();
  Strings got = Take();
  // Start and Update lines of the other views would only clutter the sequence.
  std::erase_if(
      got, [](const std::string& s) { return s.ends_with(":Update") || s.ends_with(":Start"); });
  // The disables stand between the two destroy marks, so they run inside the call. The OnDestroy
  // lines come after it but before render, so a destroyed view is not drawn in that frame.
  EXPECT_EQ(
      got, (Strings{"destroying", "A1:OnDisable", "A2:OnDisable", "A:OnDisable", "destroy returned",
                    "A1:OnDestroy", "A2:OnDestroy", "A:OnDestroy", "render"}));
  RunFrame();
  for (const auto& line : Take()) EXPECT_FALSE(line.starts_with("A")) << line;
}

TEST_F(LifecycleTest, DestroyingAnInactiveSubtreeRunsOnlyOnDestroy) {
  Load();
  Take();
  Destroy(V("Root/C"));
  // Nothing was enabled, so the call itself owes no OnDisable. Both probes did wake, so OnDestroy
  // still follows with the frame.
  EXPECT_EQ(Take(), Strings{});
  RunFrame();
  Strings got = Take();
  std::erase_if(
      got, [](const std::string& s) { return s.ends_with(":Update") || s.ends_with(":Start"); });
  EXPECT_EQ(got, (Strings{"C1:OnDestroy", "C:OnDestroy"}));
}

TEST_F(LifecycleTest, StartRunsOnceBeforeTheFirstUpdateEvenAcrossDeactivation) {
  Load();
  Take();
  // Returns all lines of the named probe, OnDisable and OnEnable included, and empties the journal
  // for the other names too. The colon keeps A from matching A1.
  auto startsAndUpdates = [&](const char* name) {
    Strings out;
    for (const auto& line : Take()) {
      if (line.starts_with(std::string(name) + ":")) out.push_back(line);
    }
    return out;
  };
  RunFrame();
  EXPECT_EQ(startsAndUpdates("A1"), (Strings{"A1:Start", "A1:Update"}));
  RunFrame();
  EXPECT_EQ(startsAndUpdates("A1"), (Strings{"A1:Update"}));
  V("Root/A").SetActive(false);
  RunFrame();
  // The line comes from SetActive; the frame after it adds nothing for an inactive view.
  EXPECT_EQ(startsAndUpdates("A1"), (Strings{"A1:OnDisable"}));
  V("Root/A").SetActive(true);
  RunFrame();
  // Start is not repeated after the view comes back.
  EXPECT_EQ(startsAndUpdates("A1"), (Strings{"A1:OnEnable", "A1:Update"}));
  // C was inactive at load: its Start waits for its first active frame.
  RunFrame();
  EXPECT_EQ(startsAndUpdates("C"), Strings{});
  V("Root/C").SetActive(true);
  RunFrame();
  EXPECT_EQ(startsAndUpdates("C"), (Strings{"C:OnEnable", "C:Start", "C:Update"}));
}

TEST_F(LifecycleTest, UpdateSkipsViewsSwitchedOffEarlierInTheSameWalk) {
  Load();
  // A1 is updated before A2 and B; its update switches the whole screen off.
  V("Root/A/A1").AddComponent<Probe>(&journal, [](Probe& p, std::string_view hook) {
    // Root, A and A1 have had their turn by now, so only A2 and B can show whether the walk stops.
    if (hook == "Update") p.scene().Find("Root")->SetActive(false);
  });
  Take();
  RunFrame();
  const Strings got = Take();
  for (const char* name : {"A2", "B"}) {
    // This is the first frame, so a skipped view must get neither its Start nor its Update.
    for (const char* hook : {":Start", ":Update"}) {
      EXPECT_EQ(std::count(got.begin(), got.end(), std::string(name) + hook), 0)
          << name << hook
          << " ran after its screen was switched off: " << ::testing::PrintToString(got);
    }
  }
  // A1 carries the probe from Load and the one added here, and both write the same line.
  EXPECT_EQ(std::count(got.begin(), got.end(), "A1:Update"), 2) << "both of A1's probes ran";
}

TEST_F(LifecycleTest, ComponentAddedToALiveActiveViewWakesAndEnablesAtOnce) {
  Load();
  Take();
  V("Root/B").AddComponent<Probe>(&journal);
  // B already has a probe from Load, which must not report again: only the new one wakes and is
  // enabled.
  EXPECT_EQ(Take(), (Strings{"B:Awake", "B:OnEnable"}));
  V("Root/C").AddComponent<Probe>(&journal);
  EXPECT_EQ(Take(), (Strings{"C:Awake"}));
}

// The child list is walked on a snapshot: a hook that changes the tree must not make the walk
// skip, repeat or miss a hook.
TEST_F(LifecycleTest, EnableHookThatAddsAChildEnablesTheNewChildExactlyOnce) {
  Load();
  V("Root/A").SetActive(false);
  // Added while A is inactive, so the callback first sees OnEnable at the activation below. The
  // search for New keeps it from adding a second child should the hook run again.
  V("Root/A").AddComponent<Probe>(&journal, [this](Probe& p, std::string_view hook) {
    if (hook == "OnEnable" && p.view().Find("New") == nullptr) {
      p.view().AddChild("New").AddComponent<Probe>(&journal);
    }
  });
  Take();
  V("Root/A").SetActive(true);
  Strings got = Take();
  // The new child could be enabled by being added to an active view and again by the walk over A's
  // children; one line means only one of the two did it.
  EXPECT_EQ(std::count(got.begin(), got.end(), "New:OnEnable"), 1) << ::testing::PrintToString(got);
  EXPECT_EQ(std::count(got.begin(), got.end(), "A1:OnEnable"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "A2:OnEnable"), 1);
}

// Listens to a signal only while enabled, the way screens subscribe in OnEnable.
class Subscriber final : public Component {
  RORIZAR_COMPONENT(Subscriber)
 public:
  // The signal is borrowed and must live as long as the component may still connect.
  explicit Subscriber(Signal<>* signal) : signal_(signal) {}
  int heard = 0;

 protected:
  void OnEnable() override {
    // The handler captures this, so it has to be disconnected before the component is freed.
    connection_ = signal_->Connect([this] { ++heard; });
  }
  // Relies on each OnEnable being paired with an OnDisable; OnDestroy does no cleanup of its own.
  void OnDisable() override { connection_.Disconnect(); }

 private:
  Signal<>* signal_;
  Connection connection_;
};

// Regression: a view destroyed by a disable hook while its parent was being switched off got
// OnDestroy without OnDisable, so a subscription made in OnEnable outlived the component.
TEST_F(LifecycleTest, DisableHookThatDestroysASiblingStillPairsTheSiblingsEnableWithADisable) {
  Load();
  Signal<> broadcast;
  V("Root/A/A2").AddComponent<Subscriber>(&broadcast);
  V("Root/A/A1").AddComponent<Probe>(&journal, [](Probe& p, std::string_view hook) {
    if (hook == "OnDisable") {
      // A1 is disabled before A2, so the sibling is destroyed while its own OnDisable is still
      // due.
      if (View* sibling = p.view().parent()->Find("A2")) Destroy(*sibling);
    }
  });
  // A2 is active, so the subscriber connected as soon as it was added. Without this check, the
  // zero at the end could mean that it never had.
  ASSERT_EQ(broadcast.Count(), 1u);
  Take();
  V("Root/A").SetActive(false);
  RunFrame();
  const Strings got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "A2:OnDisable"), 1) << ::testing::PrintToString(got);
  // One line from each of A1's two probes.
  EXPECT_EQ(std::count(got.begin(), got.end(), "A1:OnDisable"), 2);
  EXPECT_EQ(std::count(got.begin(), got.end(), "A2:OnDestroy"), 1);
  EXPECT_EQ(scene->Find("Root/A/A2"), nullptr);
  EXPECT_EQ(broadcast.Count(), 0u) << "the freed component is still subscribed";
  broadcast.Emit();  // would reach freed memory if the subscription had survived
}

TEST_F(LifecycleTest, EnableHookThatSwitchesItsParentOffLeavesEverythingDisabled) {
  Load();
  V("Root/A").SetActive(false);
  V("Root/A/A1").AddComponent<Probe>(&journal, [](Probe& p, std::string_view hook) {
    // Switches A off from inside A's own activation, after A was enabled but before the walk has
    // reached A2.
    if (hook == "OnEnable") p.view().parent()->SetActive(false);
  });
  Take();
  V("Root/A").SetActive(true);
  Strings got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "A2:OnEnable"), 0) << ::testing::PrintToString(got);
  // Whatever was enabled on the way was disabled again, so enables and disables pair up.
  EXPECT_EQ(std::count(got.begin(), got.end(), "A:OnEnable"),
            std::count(got.begin(), got.end(), "A:OnDisable"));
  EXPECT_EQ(std::count(got.begin(), got.end(), "A1:OnEnable"),
            std::count(got.begin(), got.end(), "A1:OnDisable"));
  RunFrame();
  // A leftover enabled probe would give itself away here with a Start or Update line.
  for (const auto& line : Take()) EXPECT_FALSE(line.starts_with("A")) << line;
}

// A row template whose rows record their hooks into the test's journal.
class ProbeRow final : public Prefab {
 public:
  // The journal is borrowed and must outlive the prefab and every row built from it.
  explicit ProbeRow(std::vector<std::string>* journal) : journal_(journal) {}
  const std::string& Name() const override { return name_; }
  // The row is built detached from any scene, so its probes stay silent until Instantiate attaches
  // it. Each call makes new views, so instances share nothing but the journal.
  std::unique_ptr<View> Build(Scene&) const override {
    auto row = std::make_unique<View>("Row");
    row->AddComponent<Probe>(journal_);
    row->AddChild("Icon").AddComponent<Probe>(journal_);
    return row;
  }

 private:
  std::string name_ = "ProbeRow";
  std::vector<std::string>* journal_;
};

TEST_F(LifecycleTest, InstantiateBuildsAFreshSubtreeThatIsAwakeAndEnabledWhenItReturns) {
  Load();
  Take();
  const ProbeRow prefab(&journal);
  View& first = Instantiate(prefab, V("Root/B"));
  // The same order as at load: the whole subtree wakes, then it is enabled, parent first.
  EXPECT_EQ(Take(), (Strings{"Row:Awake", "Icon:Awake", "Row:OnEnable", "Icon:OnEnable"}));
  View& second = Instantiate(prefab, V("Root/B"));
  EXPECT_NE(&first, &second);
  EXPECT_NE(first.Find("Icon"), second.Find("Icon")) << "every instance is a subtree of its own";
  // Drops the hooks of the second row, so the next check sees only the one under C.
  Take();
  Instantiate(prefab, V("Root/C"));
  EXPECT_EQ(Take(), (Strings{"Row:Awake", "Icon:Awake"}))
      << "under an inactive parent it only wakes";
  // B had no children after Load, so these are the two rows; the third belongs to C.
  EXPECT_EQ(V("Root/B").children().size(), 2u);
}

TEST_F(LifecycleTest, UnloadingTheSceneDisablesAndDestroysEverythingAwake) {
  Load();
  Take();
  // No frame runs here, so the destructor itself must deliver the hooks, in two passes: first all
  // disables, then all destroys, children first in both. C and C1 were never enabled and get only
  // OnDestroy.
  scene.reset();
  Strings got = Take();
  EXPECT_EQ(got, (Strings{"A1:OnDisable", "A2:OnDisable", "A:OnDisable", "B:OnDisable",
                          "Root:OnDisable", "A1:OnDestroy", "A2:OnDestroy", "A:OnDestroy",
                          "B:OnDestroy", "C1:OnDestroy", "C:OnDestroy", "Root:OnDestroy"}));
  // Leaves the fixture holding an empty scene instead of a null pointer.
  scene = std::make_unique<Scene>(fake.platform());
}

}  // namespace
}  // namespace rorizar
