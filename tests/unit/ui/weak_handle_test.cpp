/*
 * Checks that destroying a view or component takes effect for handles and lookups at once, while
 * the object itself stays in memory until the destroy step of the frame. The tests build a list of
 * rows, destroy parts of it directly or from inside frame steps and click handlers, and then look
 * through weak handles, finds and the probes' journal. Several checks run before RunFrame on
 * purpose, since afterwards they could not tell immediate removal from removal at the end of the
 * frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/completion.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/weak.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

using testing::Probe;

class WeakHandleTest : public testing::SceneTest {
 protected:
  // A list of rows as a screen rebuilds it: each row has a label and a button.
  View& List(int rows) {
    View& list = AddScreen("Screen").AddChild("List");
    for (int i = 0; i < rows; ++i) AddRow(list, i);
    return list;
  }
  // The name and text both come from i, so a rebuild that passes other numbers yields rows
  // distinguishable from the old ones: 10 gives "Row10" and "row 10".
  View& AddRow(View& list, int i) {
    View& row = list.AddChild("Row" + std::to_string(i));
    row.AddComponent<Label>().text = "row " + std::to_string(i);
    row.AddComponent<Probe>(&journal);
    row.AddChild("Pay").AddComponent<Button>();
    return row;
  }
};

TEST_F(WeakHandleTest, PendingCallbackSeesItsRowClearedAtOnceAndLeavesItAlone) {
  View& list = List(3);
  View& row = *list.children()[1];
  Label* label = row.GetComponent<Label>();
  // A picture request for row 1 is in flight; its callback holds handles, not pointers.
  Weak<View> rowHandle = row.GetWeak();
  Weak<Label> labelHandle = label->WeakAs(label);
  Weak<Component> asComponent = labelHandle;
  ASSERT_TRUE(rowHandle && labelHandle && asComponent);

  // Except for touched, the defaults are values that fail the checks below, so a callback that
  // never ran cannot pass unnoticed.
  struct Seen {
    bool rowGone = false;
    bool labelGone = false;
    std::size_t pendingDestroy = 0;
    bool touched = false;
  } seen;
  auto pictureArrived = [&] {
    seen.rowGone = !rowHandle;
    seen.labelGone = !labelHandle;
    seen.pendingDestroy = scene->PendingDestroyCount();
    // The pattern for a late callback: ask the handle once, and use the pointer only if it is not
    // null.
    if (Label* l = labelHandle.Get()) {
      l->text = "picture";
      seen.touched = true;
    }
  };
  // The list is rebuilt in the completions step; the picture lands later in the same frame.
  runtime.On(FrameStep::Completions, [&] {
    // Lets the rebuild happen once: afterwards the first child is Row10, so a later frame would
    // leave the list as it is.
    if (!list.children().empty() && list.children()[0]->name() == "Row0") {
      ClearChildren(list);
      AddRow(list, 10);
    }
  });
  bool delivered = false;
  runtime.On(FrameStep::Waits, [&] {
    if (!std::exchange(delivered, true)) pictureArrived();
  });
  RunFrame();
  EXPECT_TRUE(seen.rowGone);
  EXPECT_TRUE(seen.labelGone);
  EXPECT_FALSE(asComponent) << "a converted handle shares the same life flag";
  EXPECT_GT(seen.pendingDestroy, 0u) << "the callback ran before the end of the frame";
  EXPECT_FALSE(seen.touched);
  // The probe on the old row reports its end exactly once, although the row was destroyed in the
  // middle of a frame.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "Row1:OnDestroy"), 1);
  ASSERT_EQ(list.children().size(), 1u);
  EXPECT_EQ(list.children()[0]->GetComponent<Label>()->text, "row 10");
}

TEST_F(WeakHandleTest, NeverSetHandleDiffersFromOneWhoseTargetIsGone) {
  Weak<View> never;
  EXPECT_TRUE(never.Unset());
  EXPECT_FALSE(never);
  View& list = List(1);
  Weak<View> gone = list.children()[0]->GetWeak();
  Destroy(*list.children()[0]);
  EXPECT_FALSE(gone.Unset());
  EXPECT_EQ(gone.Get(), nullptr);
  // Reset turns a handle whose target is gone back into one that counts as never set.
  gone.Reset();
  EXPECT_TRUE(gone.Unset());
}

TEST_F(WeakHandleTest, DestroyedViewsAndComponentsCannotBeFoundAtOnce) {
  View& list = List(3);
  View& overlay = scene->AddRoot(std::make_unique<View>("Overlay"), Scene::RootKind::Overlay);
  overlay.AddComponent<Label>();
  // Three row labels plus the one on the overlay; the buttons exist only in the rows.
  ASSERT_EQ(scene->FindAll<Label>().size(), 4u);
  ASSERT_EQ(scene->FindAll<Button>().size(), 3u);

  Destroy(*list.Find("Row1"));
  EXPECT_EQ(list.Find("Row1"), nullptr);
  EXPECT_EQ(list.Find("Row1/Pay"), nullptr);
  EXPECT_EQ(scene->Find("Screen/List/Row1"), nullptr);
  EXPECT_EQ(scene->FindAll<Label>().size(), 3u);
  EXPECT_EQ(scene->FindAll<Button>().size(), 2u) << "a destroyed view's subtree is gone too";
  EXPECT_NE(scene->Find("Screen/List/Row2/Pay"), nullptr);

  Label* rowLabel = list.Find("Row2")->GetComponent<Label>();
  // Only the component goes this time: Row2 can still be found, but it no longer has a label.
  Destroy(*rowLabel);
  EXPECT_EQ(list.Find("Row2")->GetComponent<Label>(), nullptr);
  EXPECT_EQ(scene->FindAll<Label>().size(), 2u);

  Destroy(overlay);
  EXPECT_EQ(scene->Find("Overlay"), nullptr);
  EXPECT_TRUE(scene->Overlays().empty());
  // The label left is Row0's: of the four, Row1's went with its view, Row2's was destroyed alone
  // and the third went with the overlay.
  EXPECT_EQ(scene->FindAll<Label>().size(), 1u);
  RunFrame();
  EXPECT_EQ(scene->PendingDestroyCount(), 0u);
}

TEST_F(WeakHandleTest, ClickHandlerThatRebuildsTheListHoldingItsButtonDoesNotCrash) {
  View& list = List(3);
  Button* pay = list.Find("Row1/Pay")->GetComponent<Button>();
  int clicks = 0;
  bool buttonStillReadable = false;
  pay->onClick.AddListener([&] {
    ++clicks;
    ClearChildren(list);
    // Builds Row20 to Row22 while the old rows are still waiting to be freed, so both sets exist
    // for the rest of this frame.
    for (int i = 0; i < 3; ++i) AddRow(list, 20 + i);
    // The button that raised this click lives until the end of the frame.
    buttonStillReadable = pay->interactable && pay->Destroyed();
  });
  bool secondListenerRan = false;
  pay->onClick.AddListener([&] { secondListenerRan = true; });
  // A double tap: both taps reach the same button in one input step.
  runtime.input().Post([pay] { EXPECT_TRUE(pay->Click()); });
  // Using the raw pointer is fine here because the button, though destroyed by the first tap, is
  // not freed until the destroy step. Click returning false keeps clicks at 1.
  runtime.input().Post([pay] { EXPECT_FALSE(pay->Click()) << "a destroyed button takes no taps"; });
  RunFrame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(buttonStillReadable);
  EXPECT_TRUE(secondListenerRan) << "one click reaches every listener connected when it began";
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "Row1:OnDestroy"), 1);
  EXPECT_NE(list.Find("Row21/Pay"), nullptr);
  EXPECT_EQ(scene->PendingDestroyCount(), 0u);
}

using WeakDeathTest = WeakHandleTest;

// EXPECT_DEATH runs its statement in a child process, so the test goes on after each expected
// stop. The messages differ for a target that is gone and a handle that was never set.
TEST_F(WeakDeathTest, DereferencingAGoneTargetStopsWithAClearMessage) {
  Label& label = AddScreen("S").AddComponent<Label>();
  const Weak<Label> handle = label.WeakAs(&label);
  // Reads through the handle while the label lives, so the stops below are due to the destroy and
  // not to the handle.
  EXPECT_EQ(handle->text, "");
  Destroy(label);
  EXPECT_EQ(handle.Get(), nullptr) << "Get is how a caller asks; it never stops the process";
  EXPECT_DEATH((void)handle->text, "Dereferenced a weak handle whose target is gone");
  EXPECT_DEATH((void)*handle, "Dereferenced a weak handle whose target is gone");
  const Weak<Label> never;
  EXPECT_DEATH((void)never->text, "Dereferenced a weak handle that was never set");
}

}  // namespace
}  // namespace rorizar
