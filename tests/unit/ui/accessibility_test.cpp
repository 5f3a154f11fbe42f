/*
 * Loads one JSON screen into a client harness and checks what assistive technology gets from it:
 * the role and name of a view, the reading order, the focus order, and a mirror that reports
 * added, changed and removed nodes. Every client is fresh and runs a frame before it is asked
 * anything. The mirror tests keep one AccessibilityMirror across several updates, because each
 * result is the difference from the update before. Views and mirror nodes are both known by their
 * path, such as S/Buy, so most expectations are plain lists of strings in a fixed order.
 */
#include "platform/ui/accessibility.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/accessibility_mirror.hpp"
#include "platform/ui/toggle.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;

// A screen with every way a control gets its name, a disabled and a covered button, a row of
// controls of unequal heights, and a dialog that is closed at first.
constexpr const char* kScreen = R"({"name": "S", "rect": [0, 0, 390, 844],
  "components": [{"type": "Canvas"}, {"type": "Image"}], "children": [
  {"name": "Title", "rect": [0, 780, 390, 40], "components": [{"type": "Label", "text": "Оплата\nводы"}]},
  {"name": "Buy", "rect": [200, 700, 190, 60], "components": [{"type": "Image"}, {"type": "Button"}],
   "children": [{"name": "Caption", "rect": [0, 0, 190, 60], "components": [{"type": "Label", "text": {"ru": "Купить", "en": "Buy"}}]}]},
  {"name": "Search", "rect": [0, 690, 60, 80], "components": [{"type": "Image", "icon": "search"},
     {"type": "Button", "label": {"ru": "Найти", "en": "Search"}}]},
  {"name": "Litres", "rect": [0, 600, 390, 60], "children": [
     {"name": "Caption", "rect": [0, 0, 100, 60], "components": [{"type": "Label", "text": "Литры"}]},
     {"name": "Input", "rect": [100, 0, 290, 60], "components": [{"type": "TextInput"}]}]},
  {"name": "Phone", "rect": [0, 520, 390, 60], "components": [{"type": "TextInput", "placeholder": "Телефон"}]},
  {"name": "Sms", "rect": [0, 460, 390, 40], "children": [
     {"name": "Toggle", "rect": [0, 0, 40, 40], "components": [{"type": "Toggle"}]},
     {"name": "Text", "rect": [50, 0, 340, 40], "components": [{"type": "Label", "text": "СМС-рассылка"}]}]},
  {"name": "Off", "rect": [0, 380, 390, 60], "components": [{"type": "Image"}, {"type": "Button", "interactable": false}],
   "children": [{"name": "Caption", "rect": [0, 0, 390, 60], "components": [{"type": "Label", "text": "Нельзя"}]}]},
  {"name": "Covered", "rect": [0, 300, 390, 60], "components": [{"type": "Image"}, {"type": "Button"}],
   "children": [{"name": "Caption", "rect": [0, 0, 390, 60], "components": [{"type": "Label", "text": "Под панелью"}]}]},
  {"name": "Cover", "rect": [0, 290, 390, 80], "components": [{"type": "Image"}]},
  {"name": "Nameless", "rect": [0, 200, 60, 60], "components": [{"type": "Image", "icon": "close"}, {"type": "Button"}]},
  {"name": "Picker", "active": false, "rect": [0, 0, 390, 844], "components": [{"type": "Image"},
     {"type": "Modal", "label": {"ru": "Дата рождения", "en": "Date of birth"}}], "children": [
     {"name": "Cancel", "rect": [0, 100, 190, 60], "components": [{"type": "Image"}, {"type": "Button"}],
      "children": [{"name": "Caption", "rect": [0, 0, 190, 60], "components": [{"type": "Label", "text": "Отмена"}]}]},
     {"name": "Choose", "rect": [200, 100, 190, 60], "components": [{"type": "Image"}, {"type": "Button"}],
      "children": [{"name": "Caption", "rect": [0, 0, 190, 60], "components": [{"type": "Label", "text": "Выбрать"}]}]}]}
]})";

// The client's files come from this function instead of the disk. The function captures nothing,
// so the returned options depend on no local state.
ClientHarness::Options Options(std::string language = "Russian") {
  ClientHarness::Options o;
  o.language = std::move(language);
  o.files = [](const std::string& path) -> std::optional<std::string> {
    // The scene has a single screen and no overlays, so whatever covers a control here comes from
    // kScreen itself.
    if (path == "scene.json") return std::string(R"({"screens": ["s.json"], "overlays": []})");
    if (path == "s.json") return std::string(kScreen);
    // A path other than these two reads as a missing file.
    return std::nullopt;
  };
  return o;
}

// Keeps the given order and lets a failed comparison print paths instead of pointers. Each view is
// dereferenced, so none may be null.
std::vector<std::string> Paths(const std::vector<View*>& views) {
  std::vector<std::string> out;
  for (const View* v : views) out.push_back(v->Path());
  return out;
}

TEST(Accessibility, RolesAndNamesFromTextLabelPlaceholderOrCaptionBeside) {
  struct Case {
    const char* path;
    const char* role;
    const char* russian;
    const char* english;
  };
  const Case cases[] = {
      {"S/Title", "text", "Оплата воды", "Оплата воды"},  // a line break reads as a space
      {"S/Buy", "button", "Купить", "Buy"},
      {"S/Buy/Caption", "", "", ""},  // part of the button's name, not read twice
      {"S/Search", "button", "Найти", "Search"},
      {"S/Litres/Input", "textbox", "Литры", "Литры"},
      {"S/Phone", "textbox", "Телефон", "Телефон"},
      {"S/Sms/Toggle", "checkbox", "СМС-рассылка", "СМС-рассылка"},
      {"S/Nameless", "button", "", ""},
      {"S/Picker", "dialog", "Дата рождения", "Date of birth"},
      {"S/Litres", "", "", ""},
  };
  // Only texts written as a ru/en pair differ between the passes: S/Buy goes from Купить to Buy,
  // while the plain string beside S/Litres/Input stays Литры.
  for (const char* language : {"Russian", "English"}) {
    ClientHarness client(Options(language));
    client.Frames(1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " " + c.path);
      const View* view = client.Find(c.path);
      // ASSERT_NE returns from the whole test, so a wrong path also ends the remaining cases and
      // languages.
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(RoleName(RoleOf(*view)), c.role);
      // The language is wrapped in a std::string because comparing two const char pointers with ==
      // would compare addresses.
      EXPECT_EQ(AccessibleName(*view), std::string(language) == "English" ? c.english : c.russian);
    }
  }
}

// Rects count y upward from the bottom. Search spans 690 to 770 and Buy 700 to 760, so they
// overlap and x decides: 0 comes before 200. Title starts at 780, above both, and comes first. The
// order depends on the layout alone, which is why the buttons of the still closed Picker can be
// sorted too.
TEST(Accessibility, ReadingOrderIsRowsTopToBottomThenLeftToRight) {
  ClientHarness client(Options());
  client.Frames(1);
  struct Case {
    const char* name;
    // Given out of order, so that a sort that does nothing fails.
    std::vector<const char*> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Search is taller and starts higher than Buy, yet both sit in one row.
      {"a row of unequal heights",
       {"S/Buy", "S/Search", "S/Title"},
       {"S/Title", "S/Search", "S/Buy"}},
      {"rows below each other",
       {"S/Sms/Toggle", "S/Phone", "S/Litres/Input", "S/Buy"},
       {"S/Buy", "S/Litres/Input", "S/Phone", "S/Sms/Toggle"}},
      {"side by side in a dialog",
       {"S/Picker/Choose", "S/Picker/Cancel"},
       {"S/Picker/Cancel", "S/Picker/Choose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<View*> views;
    for (const char* p : c.given) views.push_back(client.Find(p));
    SortInReadingOrder(views);
    EXPECT_EQ(Paths(views), c.expected);
  }
}

// Off is left out because it is not interactable, and Covered because Cover spans y 290 to 370
// over its 300 to 360. Nameless stays in: a missing name does not take a control out of the focus
// order.
TEST(Accessibility, FocusSkipsDisabledAndCoveredControlsAndStaysInAnOpenDialog) {
  ClientHarness client(Options());
  client.Frames(1);
  EXPECT_EQ(Paths(FocusOrder(*client.scene)),
            (std::vector<std::string>{"S/Search", "S/Buy", "S/Litres/Input", "S/Phone",
                                      "S/Sms/Toggle", "S/Nameless"}));
  // Picker is modal and fills the screen, so the controls that were reachable a moment ago must
  // all drop out.
  client.Find("S/Picker")->SetActive(true);
  client.Frames(1);
  EXPECT_EQ(Paths(FocusOrder(*client.scene)),
            (std::vector<std::string>{"S/Picker/Cancel", "S/Picker/Choose"}));
}

// Returns the first match, or null when the key is absent. The pointer leads into the given
// vector, so it is good only while that vector lives unchanged.
const MirrorNode* NodeIn(const std::vector<MirrorNode>& nodes, const std::string& key) {
  for (const MirrorNode& n : nodes) {
    if (n.key == key) return &n;
  }
  return nullptr;
}

// Comparing the result with a list checks membership and order at once.
std::vector<std::string> Keys(const std::vector<MirrorNode>& nodes) {
  std::vector<std::string> out;
  for (const MirrorNode& n : nodes) out.push_back(n.key);
  return out;
}

// S/Buy/Caption has no node because its text is already the button's name, while S/Litres/Caption
// and S/Sms/Text stand beside their controls and keep their own. Cover, a bare image, and the
// closed Picker are left out. Off and Covered are listed even though focus skips them.
TEST(AccessibilityMirror, FirstUpdateAddsEveryShownNodeInReadingOrder) {
  ClientHarness client(Options());
  client.Frames(1);
  AccessibilityMirror mirror;
  const MirrorChanges& first = mirror.Update(*client.scene, client.Find("S/Buy"));
  EXPECT_EQ(first.version, 1u);
  EXPECT_EQ(Keys(first.added),
            (std::vector<std::string>{"S/Title", "S/Search", "S/Buy", "S/Litres/Caption",
                                      "S/Litres/Input", "S/Phone", "S/Sms/Toggle", "S/Sms/Text",
                                      "S/Off", "S/Covered", "S/Nameless"}));
  // Nothing was mirrored before, so the complete order and the added nodes are the same list.
  EXPECT_EQ(first.order, Keys(first.added));
  const MirrorNode* buy = NodeIn(first.added, "S/Buy");
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->role, AccessibleRole::Button);
  EXPECT_EQ(buy->name, "Купить");
  EXPECT_TRUE(buy->focused);
  EXPECT_TRUE(buy->enabled);
  EXPECT_FALSE(buy->inert);
  // From the top of the screen, y downward: 844 - (700 + 60).
  EXPECT_EQ(buy->bounds, (Rect{200, 84, 190, 60}));
  EXPECT_FALSE(NodeIn(first.added, "S/Off")->enabled);
  EXPECT_TRUE(NodeIn(first.added, "S/Covered")->inert) << "a covered button cannot be reached";

  // Scene and focused view are the same as before, so the version must stay at 1: it rises with a
  // change, not with a call.
  const MirrorChanges& again = mirror.Update(*client.scene, client.Find("S/Buy"));
  EXPECT_TRUE(again.Empty()) << "a frame that changed nothing changes nothing";
  EXPECT_EQ(again.version, 1u);
}

// Each change a reader could notice is reported for the node it touched, and only for it.
TEST(AccessibilityMirror, ReportsOnlyWhatAFrameChanged) {
  struct Case {
    const char* name;
    // Runs between the two updates, so its effect is the whole difference the second one sees.
    std::function<void(ClientHarness&)> change;
    std::vector<std::string> added, changed, removed;
    bool reordered;
  };
  const Case cases[] = {
      {"a toggle switched on",
       [](ClientHarness& c) { c.Get<Toggle>("S/Sms/Toggle")->SetIsOn(true); },
       {},
       {"S/Sms/Toggle"},
       {},
       false},
      {"text typed into a field",
       [](ClientHarness& c) { c.Type("S/Phone", "7"); },
       {},
       {"S/Phone"},
       {},
       false},
      {"a control hidden",
       [](ClientHarness& c) { c.Find("S/Search")->SetActive(false); },
       {},
       {},
       {"S/Search"},
       true},
      {"a dialog opened",
       [](ClientHarness& c) { c.Find("S/Picker")->SetActive(true); },
       {"S/Picker", "S/Picker/Cancel", "S/Picker/Choose"},
       // Everything below the dialog becomes inert.
       {"S/Title", "S/Search", "S/Buy", "S/Litres/Caption", "S/Litres/Input", "S/Phone",
        "S/Sms/Toggle", "S/Sms/Text", "S/Off", "S/Nameless"},
       {},
       true},
  };
  // A fresh client and mirror per case keep one change from showing up in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness client(Options());
    client.Frames(1);
    AccessibilityMirror mirror;
    // The baseline takes version 1, which leaves version 2 for the change under test.
    mirror.Update(*client.scene, nullptr);
    c.change(client);
    client.Frames(1);
    const MirrorChanges& changes = mirror.Update(*client.scene, nullptr);
    EXPECT_EQ(changes.version, 2u);
    EXPECT_EQ(Keys(changes.added), c.added);
    // In the dialog case S/Covered is missing from the list because it was inert already, so
    // nothing about it changed.
    EXPECT_EQ(Keys(changes.changed), c.changed);
    EXPECT_EQ(changes.removed, c.removed);
    // An empty order means the old one still holds, not that no node is shown. Switching a toggle
    // leaves it empty; hiding S/Search sends a new one.
    EXPECT_EQ(!changes.order.empty(), c.reordered);
    // When an order was sent, the mirror's own nodes must already stand in it.
    EXPECT_EQ(Keys(mirror.Nodes()), changes.order.empty() ? Keys(mirror.Nodes()) : changes.order);
  }
}

TEST(AccessibilityMirror, StateOfAChangedNodeIsItsNewState) {
  ClientHarness client(Options());
  client.Frames(1);
  AccessibilityMirror mirror;
  // Phone is not focused in this baseline, so the next update has both its value and its focus to
  // report.
  mirror.Update(*client.scene, nullptr);
  client.Get<Toggle>("S/Sms/Toggle")->SetIsOn(true);
  client.Type("S/Phone", "79");
  // Both edits fall between two updates and must arrive together in this one.
  const MirrorChanges& changes = mirror.Update(*client.scene, client.Find("S/Phone"));
  const MirrorNode* toggle = NodeIn(changes.changed, "S/Sms/Toggle");
  const MirrorNode* phone = NodeIn(changes.changed, "S/Phone");
  ASSERT_NE(toggle, nullptr);
  ASSERT_NE(phone, nullptr);
  EXPECT_TRUE(toggle->checked);
  EXPECT_EQ(phone->value, "79");
  EXPECT_TRUE(phone->focused);
  client.Find("S/Picker")->SetActive(true);
  client.Frames(1);
  mirror.Update(*client.scene, nullptr);
  // A control inside a dialog carries the key of that dialog. The full node list is read here, as
  // it holds unchanged nodes too.
  EXPECT_EQ(NodeIn(mirror.Nodes(), "S/Picker/Cancel")->dialog, "S/Picker");
  EXPECT_TRUE(NodeIn(mirror.Nodes(), "S/Buy")->inert);
  // Opening the dialog makes what lies below it inert, but not the dialog itself.
  EXPECT_FALSE(NodeIn(mirror.Nodes(), "S/Picker")->inert);
}

}  // namespace
}  // namespace rorizar
