/*
 * Checks how pointer, wheel, pinch, text and key input given to an InputRouter reaches the views
 * of a scene. Most cases share one hand-made screen whose views overlap, hide or clip one another.
 * A case queues input on the router, lets the harness run a frame, then reads the taps, texts,
 * offsets or focus that came of it; without that frame a press has no effect yet. HitTest and
 * ShownOnScreen are also asked directly and answer from the scene as it stands.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"
#include "shell/app_manager.hpp"
#include "shell/pop_up.hpp"
#include "shell/screens.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

using desktop_test::OneScreen;
using desktop_test::WithFiles;
using fakes::ClientHarness;

// A button under a panel, a transparent pop-up that still catches taps, a pass-through fade
// group, a field, a toggle and a list of rows that take taps themselves.
constexpr const char* kTree = R"([
  {"name": "Under", "rect": [0, 700, 200, 100], "components": [{"type": "Image"}, {"type": "Button"}],
   "children": [{"name": "Caption", "rect": [0, 0, 200, 100], "components": [{"type": "Label", "text": "x"}]},
                {"name": "Icon", "rect": [10, 10, 30, 30], "components": [{"type": "Image", "icon": "home"}]}]},
  {"name": "Panel", "rect": [100, 700, 200, 100], "components": [{"type": "Image"}]},
  {"name": "Popup", "rect": [0, 500, 200, 100], "components": [{"type": "FadeGroup", "alpha": 0},
     {"type": "Image"}, {"type": "Button"}]},
  {"name": "Through", "rect": [200, 500, 190, 100], "components": [{"type": "FadeGroup", "blocksRaycasts": false}],
   "children": [{"name": "Ghost", "rect": [0, 0, 190, 100], "components": [{"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Behind", "rect": [200, 500, 190, 100], "components": [{"type": "Image"}, {"type": "Button"}]},
  {"name": "Field", "rect": [0, 400, 390, 60], "components": [{"type": "TextInput"}]},
  {"name": "Check", "rect": [0, 330, 390, 40], "components": [{"type": "Toggle"}]},
  {"name": "List", "rect": [0, 0, 390, 300], "components": [{"type": "RecyclingList", "rowTemplate": {"prefab": "Row"}, "rowHeight": 50}]}
])";

// OneScreen's scene names no prefabs, so its file lookup is wrapped: scene.json is answered here
// with row.json added, and paths not named here, such as s.json, fall through to OneScreen. The
// lambda holds `files` by value because it outlives this function.
ClientHarness::Options Options() {
  auto files = OneScreen(kTree);
  return WithFiles([files](const std::string& path) -> std::optional<std::string> {
    if (path == "scene.json") {
      return std::string(R"({"prefabs": ["row.json"], "screens": ["s.json"], "overlays": []})");
    }
    if (path == "row.json") {
      return std::string(
          R"({"name": "Row", "rect": [0, 0, 390, 50], "components": [{"type": "Image"}, {"type": "Button"}]})");
    }
    return files(path);
  });
}

// The router is built from the client's scene and input, so `client` must stay declared before
// `router`: members are built in declaration order.
class Input : public ::testing::Test {
 protected:
  // A hundred rows of 50 units make 5000 units behind a window 300 high, which leaves plenty to
  // scroll. The listeners copy the pointer `b`, which stays good because it points to a string
  // literal.
  Input() : client(Options()), router(*client.scene, client.runtime.input()) {
    auto* list = client.Get<RecyclingList>("S/List");
    list->totalCount = 100;
    list->RefillCells();
    for (const char* b : {"S/Under", "S/Popup", "S/Behind", "S/Through/Ghost"}) {
      client.Get<Button>(b)->onClick.AddListener([this, b] { taps.push_back(b); });
    }
  }

  View* HandlerAt(float x, float y) { return HitTest(*client.scene, {x, y}).handler; }

  // Queues press and release at one point, then runs the frame that handles both. Coordinates are
  // layout units with y growing upwards, so y 750 is near the top of the 844-high screen.
  void Tap(float x, float y) {
    router.PointerDown({x, y});
    router.PointerUp({x, y});
    client.Frames(1);
  }

  ClientHarness client;
  InputRouter router;
  std::vector<std::string> taps;
};

// `hit` is the topmost view at the point, `handler` the view that would take the tap, or null.
// Icon spans 10 to 40 by 710 to 740 on the screen, so at (25, 725) it is the hit and its parent
// button the handler. At (20, 750) Caption covers the point too, yet Under is the hit: a label
// does not stop the search.
TEST_F(Input, HitTestFindsTheTopmostElementAndItsTapTaker) {
  struct Case {
    float x, y;
    const char* hit;
    const char* handler;
  };
  // Later siblings lie in front: x 150 is inside both Under (0 to 200) and Panel (100 to 300), and
  // Panel wins although it takes no taps itself.
  for (const Case& c : {
           Case{20, 750, "S/Under", "S/Under"},
           Case{25, 725, "S/Under/Icon", "S/Under"},  // a picture inside a button
           Case{150, 750, "S/Panel", nullptr},        // a panel in front of the button
           Case{50, 550, "S/Popup", "S/Popup"},       // transparent, still catches taps
           Case{300, 550, "S/Behind", "S/Behind"},    // taps fall through the pass-through group
           Case{100, 430, "S/Field", "S/Field"}, Case{100, 350, "S/Check", "S/Check"},
           Case{100, 320, "S", nullptr},  // the screen's own background
       }) {
    const HitResult hit = HitTest(*client.scene, {c.x, c.y});
    ASSERT_NE(hit.hit, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(hit.hit->Path(), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(hit.handler != nullptr ? hit.handler->Path() : "", c.handler ? c.handler : "")
        << c.x << "," << c.y;
  }
}

TEST_F(Input, HiddenAndDisabledCanvasesCatchNothing) {
  client.Find("S/Popup")->SetActive(false);
  EXPECT_EQ(HitTest(*client.scene, {50, 550}).hit->Path(), "S");
  client.Get<Canvas>("S")->enabled = false;
  EXPECT_EQ(HitTest(*client.scene, {50, 750}).hit, nullptr);
}

TEST_F(Input, TapActsInTheNextFrameOnTheElementUnderThePointer) {
  router.PointerDown({20, 750});
  router.PointerUp({20, 750});
  EXPECT_TRUE(taps.empty()) << "nothing acts between frames";
  client.Frames(1);
  EXPECT_EQ(taps, std::vector<std::string>{"S/Under"});
  // Lands on Panel and leaves no entry, which is why three more taps add two paths.
  Tap(150, 750);
  Tap(300, 550);
  Tap(50, 550);
  EXPECT_EQ(taps, (std::vector<std::string>{"S/Under", "S/Behind", "S/Popup"}));
}

// A tap needs press and release on the same control. Here the finger goes down on Under and comes
// up over Behind, so neither button may fire.
TEST_F(Input, PressThatEndsElsewhereOrOnADisabledButtonTapsNothing) {
  router.PointerDown({20, 750});
  EXPECT_EQ(router.State().pressed, nullptr) << "the press is not seen before the frame";
  client.Frames(1);
  EXPECT_EQ(router.State().pressed, client.Find("S/Under"));
  router.PointerUp({300, 550});
  client.Frames(1);
  EXPECT_TRUE(taps.empty());
  EXPECT_EQ(router.State().pressed, nullptr);
  client.Get<Button>("S/Under")->interactable = false;
  Tap(20, 750);
  EXPECT_TRUE(taps.empty());
}

// The offset counts from the last point before the drag began, not from the press: the move to 104
// is swallowed by the slop, the next two reach 220, and 220 - 104 gives 116.
TEST_F(Input, DragScrollsTheListAndTapsNoRow) {
  int rowTaps = 0;
  for (const Weak<View>& row : client.Get<RecyclingList>("S/List")->Rows()) {
    row.Get()->GetComponent<Button>()->onClick.AddListener([&] { ++rowTaps; });
  }
  auto* list = client.Get<RecyclingList>("S/List");
  router.PointerDown({100, 100});
  router.PointerMove({100, 104});  // within the slop: still a press
  router.PointerMove({100, 160});
  router.PointerMove({100, 220});
  router.PointerUp({100, 220});
  client.Frames(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 116);
  EXPECT_EQ(rowTaps, 0);
  router.Wheel({100, 100}, 2);
  client.Frames(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 116 + 2 * InputRouter::kWheelStep);
  router.Wheel({100, 100}, -100);
  client.Frames(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  // Two fingers over a list zoom nothing and scroll nothing.
  router.Pinch({100, 100}, 2);
  client.Frames(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  // Row 0 spans y 250 to 300 once the list is back at its start. This tap proves that the counter
  // works, so the 0 after the drag means something.
  Tap(100, 280);
  EXPECT_EQ(rowTaps, 1);
}

// A swipe up the list, a move a frame at 600 units a second, lifted while moving.
void Swipe(ClientHarness& client, InputRouter& router, float from, float step) {
  // A frame after each move spreads the swipe over virtual time, and the fling's speed depends on
  // that. The drag case above, which queues its moves for a single frame, ends without a fling.
  router.PointerDown({100, from});
  client.Frames(1);
  for (int i = 1; i <= 4; ++i) {
    router.PointerMove({100, from + static_cast<float>(i) * step});
    client.Frames(1);
  }
  router.PointerUp({100, from + 4 * step});
  client.Frames(1);
}

TEST_F(Input, ASwipeKeepsTheListMovingUntilItSlowsToAStop) {
  auto* list = client.Get<RecyclingList>("S/List");
  Swipe(client, router, 60, 20);
  const float lifted = list->ScrollOffset();
  EXPECT_FLOAT_EQ(lifted, 80) << "the finger's own travel";
  client.Frames(3);
  EXPECT_GT(list->ScrollOffset(), lifted) << "it flings on after the lift";
  client.Frames(60);
  const float settled = list->ScrollOffset();
  // About the speed times the decay time beyond the lift.
  EXPECT_GT(settled, lifted + 150);
  EXPECT_LT(settled, lifted + 600 * Fling::kDecaySeconds + 1);
  client.Frames(30);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), settled) << "and then it stops";

  // A finger put down on the moving list stops it there, and taps nothing.
  int rowTaps = 0;
  for (const Weak<View>& row : list->Rows()) {
    row.Get()->GetComponent<Button>()->onClick.AddListener([&] { ++rowTaps; });
  }
  Swipe(client, router, 60, 20);
  client.Frames(2);
  // Pressed while the fling is still running. The offset read a frame later must hold with the
  // finger down and again after the lift, so the old speed is dropped and not merely paused.
  router.PointerDown({100, 150});
  client.Frames(1);
  const float caught = list->ScrollOffset();
  client.Frames(30);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), caught);
  router.PointerUp({100, 150});
  client.Frames(1);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), caught);

  // Flung back past its start, it stops at the start.
  Swipe(client, router, 280, -60);
  // The finger alone does not reach the start: the list stands beyond 310 by now (over 230 after
  // the first swipe, 80 more from the second), and this swipe takes back 4 × 60 = 240. The fling
  // has to cover the rest and stop at 0.
  client.Frames(60);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  // A slow drag ends where the finger lifts.
  router.PointerDown({100, 60});
  for (int i = 1; i <= 10; ++i) {
    router.PointerMove({100, 60 + static_cast<float>(i) * 3});
    client.Frames(1);
  }
  router.PointerUp({100, 90});
  client.Frames(30);
  // It became a drag at the third move (9 units), and moved with each one from there.
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 8 * 3);
}

TEST(ScrollViews, DragAndWheelMoveTheChildrenOnlyAsFarAsTheyReach) {
  // A viewport 200 high over rows reaching 250 below it, and a strip reaching 300 to the right.
  ClientHarness client(WithFiles(OneScreen(R"([
    {"name": "Column", "rect": [0, 400, 390, 200], "components": [{"type": "ScrollView"}],
     "children": [{"name": "A", "rect": [0, 100, 390, 100], "components": [{"type": "Image"}, {"type": "Button"}]},
                  {"name": "B", "rect": [0, -250, 390, 100], "components": [{"type": "Image"}]}]},
    {"name": "Strip", "rect": [0, 100, 390, 100], "components": [{"type": "ScrollView", "vertical": false, "horizontal": true}],
     "children": [{"name": "C", "rect": [0, 0, 690, 100], "components": [{"type": "Image"}]}]}])")));
  InputRouter router(*client.scene, client.runtime.input());
  int taps = 0;
  client.Get<Button>("S/Column/A")->onClick.AddListener([&] { ++taps; });
  auto y = [&](const char* path) { return client.Find(path)->localPosition().y; };
  // The press is on empty viewport, since A lies at 500 to 600 on the screen, so the ScrollView
  // itself takes the drag. The finger travels 350, but B starts 250 below the edge, so the
  // children stop after 250 and A goes from 100 to 350.
  router.PointerDown({100, 450});
  router.PointerMove({100, 550});
  router.PointerMove({100, 800});
  router.PointerUp({100, 800});
  client.Frames(1);
  EXPECT_FLOAT_EQ(y("S/Column/B"), 0) << "lifted until the last row's bottom meets the edge";
  EXPECT_FLOAT_EQ(y("S/Column/A"), 350);
  EXPECT_EQ(taps, 0);
  router.Wheel({100, 450}, -1);
  client.Frames(1);
  EXPECT_FLOAT_EQ(y("S/Column/B"), -InputRouter::kWheelStep);
  router.Wheel({100, 450}, -100);
  client.Frames(1);
  EXPECT_FLOAT_EQ(y("S/Column/A"), 100) << "back to where the screen put it, no further";
  EXPECT_FALSE(ShownOnScreen(*client.Find("S/Column/B"))) << "clipped by the viewport";
  // C is 690 wide in a window of 390, which leaves 300 to travel; ten wheel steps are enough to
  // run into that limit.
  router.Wheel({100, 150}, 10);
  client.Frames(1);
  EXPECT_FLOAT_EQ(client.Find("S/Strip/C")->localPosition().x, -300);
  EXPECT_FLOAT_EQ(client.Find("S/Strip/C")->localPosition().y, 0);
}

TEST_F(Input, TypingGoesToTheFocusedFieldAtItsCaret) {
  auto* field = client.Get<TextInput>("S/Field");
  std::vector<std::string> changes;
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  // Dropped, not kept for later: the first change seen after the tap is Д, without this letter.
  router.Text("я");
  client.Frames(1);
  EXPECT_TRUE(changes.empty()) << "no field has the focus yet";
  Tap(100, 430);
  EXPECT_EQ(router.Focused(), field);
  router.Text("Дом");
  client.Frames(1);
  EXPECT_EQ(changes, (std::vector<std::string>{"Д", "До", "Дом"}));
  // The caret stands after Дом. Two Lefts put it behind Д, ы makes Дыом, End and Backspace give
  // Дыо, Home and Delete give ыо. These three edits join the three typed letters in `changes`;
  // caret moves add nothing.
  router.Edit(EditKey::Left);
  router.Edit(EditKey::Left);
  router.Text("ы");
  router.Edit(EditKey::End);
  router.Edit(EditKey::Backspace);
  router.Edit(EditKey::Home);
  router.Edit(EditKey::Delete);
  client.Frames(1);
  EXPECT_EQ(field->text(), "ыо");
  EXPECT_EQ(changes.size(), 6u) << "every edit is one change";
  EXPECT_EQ(router.Caret(), 0u);
}

TEST_F(Input, FocusEndsWithAnEditEventWhenTheCustomerTapsElsewhere) {
  auto* field = client.Get<TextInput>("S/Field");
  int ended = 0;
  field->onEndEdit.AddListener([&](const std::string&) { ++ended; });
  Tap(100, 430);
  Tap(20, 750);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(router.Focused(), nullptr);
  EXPECT_EQ(taps, std::vector<std::string>{"S/Under"});
  Tap(100, 430);
  // The focus is read right after the flag changes, with no frame between, so the router has to
  // consider the field's state when asked.
  field->interactable = false;
  EXPECT_EQ(router.Focused(), nullptr) << "a disabled field has no keyboard";
  router.Text("x");
  client.Frames(1);
  EXPECT_EQ(field->text(), "");
  field->interactable = true;
  EXPECT_EQ(router.Focused(), nullptr) << "nor does it take the keyboard back by itself";
}

TEST_F(Input, CaretNeverPointsPastTextThatCodeShortened) {
  auto* field = client.Get<TextInput>("S/Field");
  Tap(100, 430);
  router.Text("12345");
  client.Frames(1);
  // The caret stood at 5 and SetText does not go through the router, which must still bring it
  // down to the new length. The next letter then goes in at 1 and gives 19.
  field->SetText("1");
  EXPECT_EQ(router.Caret(), 1u);
  router.Text("9");
  client.Frames(1);
  EXPECT_EQ(field->text(), "19");
}

TEST_F(Input, ToggleFlipsOnTap) {
  auto* toggle = client.Get<Toggle>("S/Check");
  Tap(100, 350);
  EXPECT_TRUE(toggle->isOn());
  Tap(100, 350);
  EXPECT_FALSE(toggle->isOn());
}

TEST_F(Input, ShownOnScreenFollowsActivationCanvasFadeAndClipping) {
  EXPECT_TRUE(ShownOnScreen(*client.Find("S/Under")));
  EXPECT_FALSE(ShownOnScreen(*client.Find("S/Popup"))) << "fully transparent";
  // At alpha 0 the view counted as not shown, while HitTest still let it catch taps: the two
  // questions are separate.
  client.Get<FadeGroup>("S/Popup")->alpha = 0.2f;
  EXPECT_TRUE(ShownOnScreen(*client.Find("S/Popup")));
  auto* list = client.Get<RecyclingList>("S/List");
  View* row = list->Rows().front().Get();
  EXPECT_TRUE(ShownOnScreen(*row));
  row->SetLocalPosition({0, -200});
  EXPECT_FALSE(ShownOnScreen(*row)) << "clipped away by its list";
  client.Get<Canvas>("S")->enabled = false;
  EXPECT_FALSE(ShownOnScreen(*client.Find("S/Under")));
}

// After a wrong code, the message fades out over the agreement screen; its panel covers
// "Выбрать город". Once the message is gone, the customer's first tap there must choose a city,
// not dismiss an invisible panel.
TEST(FadedMessage, TakesNoTapMeantForTheControlUnderIt) {
  ClientHarness client;
  InputRouter router(*client.scene, client.runtime.input());
  AppManager* manager = client.Get<AppManager>("AppManager");
  ASSERT_NE(manager, nullptr);
  manager->State().userInfo.access_token = "token-1";
  manager->SwitchScreen(Screen::Agreement);
  client.Frames(1);
  PopUp* popUp = client.Get<PopUp>("PopUp");
  ASSERT_NE(popUp, nullptr);
  popUp->ShowMessage("Неверный код");
  View* city = client.Find("AgreementScreen/City");
  ASSERT_NE(city, nullptr);
  const Rect r = VisibleRect(*city);
  const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
  client.Frames(2);
  ASSERT_EQ(HitTest(*client.scene, centre).handler, client.Find("PopUp"))
      << "the message no longer covers the city button; the case shows nothing";

  client.RunFor(3);
  EXPECT_EQ(HitTest(*client.scene, centre).handler, city);
  router.PointerDown(centre);
  router.PointerUp(centre);
  client.Frames(2);
  EXPECT_EQ(manager->activeScreenIndex, Screen::CityChoice);
}

// The arrows walk a list past what it shows: at its last shown row the list scrolls by a row and
// the ring goes to the row that came in; Up walks back to the top the same way.
TEST_F(Input, ArrowsWalkAListBeyondWhatItShowsScrollingItARowAtATime) {
  auto* list = client.Get<RecyclingList>("S/List");
  const View* listView = client.Find("S/List");
  // Climbs from the view with the ring through its parents, so the list itself and anything inside
  // it count.
  auto inList = [this, listView] {
    for (const View* v = router.KeyboardFocus(); v != nullptr; v = v->parent()) {
      if (v == listView) return true;
    }
    return false;
  };
  for (int i = 0; i < 20 && !inList(); ++i) {
    router.Navigate(NavigationKey::Next);
    client.Frames(1);
  }
  ASSERT_TRUE(inList()) << "Tab never reached the list";
  EXPECT_EQ(list->FirstVisibleIndex(), 0);
  // The window shows six rows. From row 0, twelve Downs lead to row 12; with that row at the
  // bottom, the first one shown is 7, so more than 5 holds.
  for (int i = 0; i < 12; ++i) {
    router.Navigate(NavigationKey::Down);
    client.Frames(1);
  }
  EXPECT_GT(list->FirstVisibleIndex(), 5) << "the list did not scroll with the ring";
  ASSERT_TRUE(inList());
  const View* ringed = router.KeyboardFocus();
  EXPECT_TRUE(ShownOnScreen(*ringed));
  // More Ups than the way back needs. The surplus checks the top end, where the ring must stay
  // inside the list.
  for (int i = 0; i < 40; ++i) {
    router.Navigate(NavigationKey::Up);
    client.Frames(1);
  }
  EXPECT_EQ(list->FirstVisibleIndex(), 0);
  EXPECT_EQ(list->ScrollOffset(), 0);
  ASSERT_TRUE(inList()) << "Up at the list's top left the list";
}

}  // namespace
}  // namespace rorizar
