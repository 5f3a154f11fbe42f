#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/accessibility.hpp"
#include "platform/ui/accessibility_mirror.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/text_input.hpp"
#include "tests/unit/purchase/purchase_fixture.hpp"

namespace rorizar::purchase_test {
namespace {

constexpr const char* kChoiceClose = "PaymentScreen/ChoseCardPopUp/Panel/Close";
constexpr const char* kChoiceRow = "PaymentScreen/ChoseCardPopUp/Panel/Cards/CardToChooseRow";

std::vector<std::string> Paths(const std::vector<View*>& views) {
  std::vector<std::string> out;
  for (const View* v : views) out.push_back(v->Path());
  return out;
}

// The payment client with the keyboard the window gives it.
class Keys {
 public:
  Keys() { payment.Customer().cards = Cards(3); }

  void Press(NavigationKey key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      router.Navigate(key);
      payment.client.Frames(1);
    }
  }
  std::string Ring() {
    const View* v = router.KeyboardFocus();
    return v != nullptr ? v->Path() : "";
  }
  // Where Tab takes the ring, press after press, from wherever it is now.
  std::vector<std::string> Walk(NavigationKey key, int presses) {
    std::vector<std::string> seen;
    for (int i = 0; i < presses; ++i) {
      Press(key);
      seen.push_back(Ring());
    }
    return seen;
  }

  PaymentClient payment;
  InputRouter router{*payment.client.scene, payment.client.runtime.input()};
};

struct OrderCase {
  const char* name;
  std::function<void(Keys&)> open;
  std::vector<std::string> order;
};

std::vector<OrderCase> OrderCases() {
  return {
      {"PhoneEntry",
       [](Keys&) {},
       {"LoginScreen/Phone/Input", "LoginScreen/GetSms", "LoginScreen/Support"}},
      {"Payment",
       [](Keys& k) { k.payment.Open(); },
       {"PaymentScreen/Back", "PaymentScreen/Litres/Input", "PaymentScreen/Sum/Input",
        "PaymentScreen/Presets/Litres5", "PaymentScreen/Presets/Litres10",
        "PaymentScreen/Presets/Litres19", "PaymentScreen/Bonus/Switch", "PaymentScreen/Buy",
        "BottomBar/Home", "BottomBar/Address", "BottomBar/Specials", "BottomBar/Settings"}},
      // The card choice holds the focus: nothing below it is reached.
      {"PaymentWithCardChoice",
       [](Keys& k) {
         k.payment.Open();
         k.payment.client.Tap(kPresets[0]);
         k.payment.client.Tap(kBuy);
         k.payment.client.Frames(1);
       },
       {kChoiceClose, kChoiceRow, kChoiceRow, kChoiceRow}},
  };
}

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.name;
}

class FocusOrderOnScreens : public ::testing::TestWithParam<OrderCase> {};

// Tab goes through the controls in reading order and comes round again; Shift-Tab goes back.
TEST_P(FocusOrderOnScreens, TabFollowsReadingOrderAndWraps) {
  const OrderCase& c = GetParam();
  Keys keys;
  c.open(keys);
  EXPECT_EQ(Paths(FocusOrder(*keys.payment.client.scene)), c.order);

  std::vector<std::string> twice = c.order;
  twice.insert(twice.end(), c.order.begin(), c.order.end());
  EXPECT_EQ(keys.Walk(NavigationKey::Next, static_cast<int>(twice.size())), twice);
  std::vector<std::string> back(c.order.rbegin() + 1, c.order.rend());
  back.push_back(c.order.back());
  EXPECT_EQ(keys.Walk(NavigationKey::Previous, static_cast<int>(back.size())), back);
}

INSTANTIATE_TEST_SUITE_P(Table, FocusOrderOnScreens, ::testing::ValuesIn(OrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, DisabledControlsAreSkipped) {
  Keys keys;
  keys.payment.Open();
  keys.payment.client.Get<Button>("PaymentScreen/Presets/Litres10")->interactable = false;
  keys.payment.client.Get<TextInput>("PaymentScreen/Sum/Input")->interactable = false;
  EXPECT_EQ(keys.Walk(NavigationKey::Next, 4),
            (std::vector<std::string>{"PaymentScreen/Back", "PaymentScreen/Litres/Input",
                                      "PaymentScreen/Presets/Litres5",
                                      "PaymentScreen/Presets/Litres19"}));
}

// A whole purchase with no pointer: a preset by Enter, Buy by Space, a card row reached by the
// arrows in the card list, and Enter on it pays with that card.
TEST(Keyboard, EnterAndSpaceUseButtonsArrowsMoveInTheCardList) {
  Keys keys;
  keys.payment.Open();
  keys.Press(NavigationKey::Next, 4);
  ASSERT_EQ(keys.Ring(), "PaymentScreen/Presets/Litres5");
  keys.Press(NavigationKey::Activate);
  EXPECT_EQ(keys.payment.LitPresets(), std::vector<int>{0});
  keys.Press(NavigationKey::Next, 4);
  ASSERT_EQ(keys.Ring(), kBuy);
  keys.Press(NavigationKey::Activate);
  ASSERT_TRUE(keys.payment.client.Visible(kCardChoice));
  EXPECT_EQ(keys.Ring(), "") << "the ring under the pop-up is not shown";

  keys.Press(NavigationKey::Next);
  EXPECT_EQ(keys.Ring(), kChoiceClose);
  keys.Press(NavigationKey::Next);
  const View* first = keys.router.KeyboardFocus();
  keys.Press(NavigationKey::Down, 2);
  const View* third = keys.router.KeyboardFocus();
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third, first);
  keys.Press(NavigationKey::Down);
  EXPECT_EQ(keys.router.KeyboardFocus(), third) << "the last row stays where it is";
  const std::vector<View*> rows = FocusOrder(*keys.payment.client.scene);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], third);

  keys.Press(NavigationKey::Activate);
  keys.payment.client.Frames(2);
  EXPECT_FALSE(keys.payment.client.Visible(kCardChoice));
  const std::vector<Water> sent = keys.payment.Purchases();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cardBindingId, "binding-3") << "the third row from the top pays";
}

// Escape closes the pop-up the ring is in, and the ring is back on the control that opened it.
TEST(Keyboard, EscapeClosesTheCardChoiceAndTheRingReturnsToBuy) {
  Keys keys;
  keys.payment.Open();
  keys.Press(NavigationKey::Next, 8);
  ASSERT_EQ(keys.Ring(), kBuy);
  keys.Press(NavigationKey::Activate);
  keys.Press(NavigationKey::Next);
  ASSERT_EQ(keys.Ring(), kChoiceClose);
  keys.payment.client.Back();
  keys.payment.client.Frames(1);
  EXPECT_FALSE(keys.payment.client.Visible(kCardChoice));
  EXPECT_EQ(keys.Ring(), kBuy);
  EXPECT_TRUE(keys.payment.Purchases().empty());
  EXPECT_EQ(keys.payment.ShownScreen(), Screen::Payment);
}

// Tabbing through a form passes its fields without ending an edit in each (a save, on the
// profile); a field typed into ends its edit as the ring leaves it, once.
TEST(Keyboard, PassingAFieldEndsNoEditTypingInOneEndsItOnLeaving) {
  Keys keys;
  keys.payment.Open();
  int ended = 0;
  keys.payment.client.Get<TextInput>(kSum)->onEndEdit.AddListener(
      [&ended](const std::string&) { ++ended; });
  keys.Press(NavigationKey::Next, 3);
  ASSERT_EQ(keys.Ring(), kSum);
  keys.Press(NavigationKey::Next);
  EXPECT_EQ(ended, 0) << "a field the ring only passed over ended an edit";
  keys.Press(NavigationKey::Previous);
  ASSERT_EQ(keys.Ring(), kSum);
  keys.router.Edit(EditKey::Backspace);
  keys.payment.client.Frames(1);
  keys.Press(NavigationKey::Next);
  EXPECT_EQ(ended, 1);
}

TEST(Keyboard, FocusOnAFieldTakesTypingAndATapHidesTheRing) {
  Keys keys;
  keys.payment.Open();
  keys.payment.client.Get<TextInput>(kLitres)->SetTextWithoutNotify("");
  keys.Press(NavigationKey::Next, 2);
  ASSERT_EQ(keys.Ring(), kLitres);
  EXPECT_TRUE(keys.router.HasFocus()) << "the focused field has the keyboard";
  keys.router.Text("7");
  keys.payment.client.Frames(1);
  EXPECT_EQ(keys.payment.client.Text(kLitres), "7");

  // The pointer works as before, and the ring gives way to it.
  const Rect r = keys.payment.client.Find(kPresets[1])->RectInRoot();
  const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
  keys.router.PointerDown(centre);
  keys.router.PointerUp(centre);
  keys.payment.client.Frames(1);
  EXPECT_EQ(keys.Ring(), "");
  EXPECT_EQ(keys.router.State().focusRing, nullptr);
  EXPECT_EQ(keys.payment.LitPresets(), std::vector<int>{1});
  EXPECT_EQ(keys.payment.client.Text(kLitres), "10");
}

TEST(Keyboard, TheRingIsDrawnAroundTheFocusedControlAboveEverything) {
  Keys keys;
  keys.payment.Open();
  keys.Press(NavigationKey::Next, 8);
  ASSERT_EQ(keys.Ring(), kBuy);
  std::vector<DrawOp> ops;
  BuildDisplayList(*keys.payment.client.scene, keys.router.State(), 2, ops);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().kind, DrawOp::Kind::FocusRing);
  const Rect buy = keys.payment.client.Find(kBuy)->RectInRoot();
  // Three units outside the button all round, in device pixels from the top.
  EXPECT_EQ(ops.back().rect, (Rect{(buy.x - 3) * 2, (844 - buy.y - buy.height - 3) * 2,
                                   (buy.width + 6) * 2, (buy.height + 6) * 2}));
}

// Rows of one template share a path; the mirror keeps them apart and finds each row's view.
TEST(Keyboard, MirrorKeysRowsOfOneTemplateApartAndLeadBackToTheirViews) {
  Keys keys;
  keys.payment.Open();
  keys.payment.client.Tap(kPresets[0]);
  keys.payment.client.Tap(kBuy);
  keys.payment.client.Frames(1);
  AccessibilityMirror mirror;
  mirror.Update(*keys.payment.client.scene, nullptr);
  const std::vector<View*> rows = FocusOrder(*keys.payment.client.scene);
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> keysOfRows{kChoiceRow, std::string(kChoiceRow) + "#2",
                                            std::string(kChoiceRow) + "#3"};
  for (std::size_t i = 0; i < keysOfRows.size(); ++i) {
    EXPECT_EQ(mirror.ViewFor(keysOfRows[i]), rows[i + 1]) << keysOfRows[i];
  }
  EXPECT_EQ(mirror.ViewFor("PaymentScreen/Nowhere"), nullptr);
}

}  // namespace
}  // namespace rorizar::purchase_test
