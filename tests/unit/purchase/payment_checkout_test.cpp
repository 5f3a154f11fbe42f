#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/label.hpp"
#include "platform/ui/scene_instance.hpp"
#include "purchase/card_to_choose_row.hpp"
#include "purchase/chose_card_pop_up.hpp"
#include "tests/unit/purchase/purchase_fixture.hpp"

namespace rorizar::purchase_test {
namespace {

constexpr const char* kWithoutCardLine = "Buying water without card";
constexpr const char* kNotSetLine = "Water idVodomat, volume or card not set";

std::vector<CardToChooseRow*> Rows(PaymentClient& payment) {
  std::vector<CardToChooseRow*> rows;
  payment.client.Find(kCardRows)->GetComponentsInChildren(rows, true);
  return rows;
}

// How Buy pays, by the customer's cards, points and the bonus switch, at 19 litres for 66.50.
TEST(BuyWater, PaysWithPointsTheOneCardOrAChosenCard) {
  enum class Then { GoToSettings, Purchase, CardChoice };
  struct Case {
    const char* name;
    int cards;
    bool bonusSwitch;
    float points;
    Then then;
    bool useBonus = false;
    std::optional<std::string> charged = std::nullopt;  // the bindingId the purchase carries
  };
  const Case cases[] = {
      {"no card, switch off", 0, false, 1000, Then::GoToSettings},
      {"no card, switch on, too few points", 0, true, 50, Then::GoToSettings},
      {"no card, switch on, points enough", 0, true, 100, Then::Purchase, true},
      {"points exactly the cost", 0, true, 66.5f, Then::Purchase, true},
      {"one card, switch off", 1, false, 1000, Then::Purchase, false, "binding-1"},
      {"one card, points enough: the points pay", 1, true, 100, Then::Purchase, true},
      {"one card, too few points: the card pays", 1, true, 50, Then::Purchase, true, "binding-1"},
      {"two cards, switch off", 2, false, 1000, Then::CardChoice},
      {"two cards, switch on, too few points", 2, true, 50, Then::CardChoice},
      {"two cards, points enough", 2, true, 100, Then::Purchase, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    payment.Customer().cards = Cards(c.cards);
    payment.Customer().pointsCount = c.points;
    payment.Open();
    if (c.bonusSwitch) {
      ASSERT_TRUE(payment.client.Tap("PaymentScreen/Bonus/Switch"));
    }
    ASSERT_TRUE(payment.client.Tap(kPresets[2]));
    ASSERT_TRUE(payment.client.Tap(kBuy));

    EXPECT_EQ(payment.client.Visible(kGoToSettings), c.then == Then::GoToSettings);
    EXPECT_EQ(payment.client.Visible(kCardChoice), c.then == Then::CardChoice);
    const std::vector<Water> sent = payment.Purchases();
    if (c.then != Then::Purchase) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].volume, 19);
    EXPECT_EQ(sent[0].idVodomat, 1012);
    EXPECT_EQ(sent[0].useBonus, c.useBonus);
    // An absent card is written as the empty text; in memory it stays absent, so the "without
    // card" line (for an empty one) is not written.
    EXPECT_EQ(sent[0].cardBindingId.value_or(""), c.charged.value_or(""));
    EXPECT_EQ(payment.Screen().water.cardBindingId, c.charged);
    EXPECT_FALSE(payment.client.fakes.log.Contains(kWithoutCardLine));
  }
}

TEST(BuyWater, TheGoToSettingsPopUpLeadsToTheProfileOrCloses) {
  PaymentClient payment;
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Visible(kGoToSettings));
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/GoToSettingsPopUp/Panel/Close"));
  EXPECT_FALSE(payment.client.Visible(kGoToSettings));

  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/GoToSettingsPopUp/Panel/ToProfile"));
  EXPECT_EQ(payment.ShownScreen(), Screen::Profile);
  // Back on the payment screen the pop-up is gone.
  payment.Open();
  EXPECT_FALSE(payment.client.Visible(kGoToSettings));
}

TEST(CheckOut, WarnsOfAPurchaseWithoutVolumeAndOfAnEmptyCardButSendsIt) {
  PaymentClient payment;
  payment.Customer().cards = std::vector<Card>{Card{"4242", ""}};
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kBuy));
  const std::vector<Water> sent = payment.Purchases();
  ASSERT_EQ(sent.size(), 1u) << "the service judges it";
  EXPECT_EQ(sent[0].volume, 0);
  EXPECT_TRUE(payment.client.fakes.log.Contains(kNotSetLine));
  EXPECT_TRUE(payment.client.fakes.log.Contains(kWithoutCardLine));
}

// The card choice with three cards: one row per card, in list order; the tapped row's card pays
// and the pop-up closes while the purchase is still in flight.
TEST(CardChoice, ThreeCardsGiveThreeRowsAndTheTappedOnePays) {
  PaymentClient payment;
  payment.Customer().cards = Cards(3);
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kPresets[0]));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Visible(kCardChoice));

  std::vector<CardToChooseRow*> rows = Rows(payment);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string mask = "4242 **** **** 000" + std::to_string(i + 1);
    EXPECT_EQ(rows[i]->cardMask.Get()->text, mask);
    EXPECT_TRUE(payment.client.fakes.log.Contains(mask));
  }
  // Stacked from the top, none over another.
  EXPECT_GT(rows[0]->view().localPosition().y,
            rows[1]->view().localPosition().y + rows[1]->view().size().y - 1);
  EXPECT_GT(rows[1]->view().localPosition().y,
            rows[2]->view().localPosition().y + rows[2]->view().size().y - 1);

  payment.client.fakes.http.HoldAll(true);
  // Rows share their template's name, so the tap goes to the second row's button itself.
  Weak<Button> second = rows[1]->button;
  payment.client.runtime.input().Post([second] {
    if (Button* button = second.Get()) button->Click();
  });
  payment.client.Frames(1);
  EXPECT_FALSE(payment.client.Visible(kCardChoice));
  EXPECT_EQ(payment.client.fakes.http.HeldCount(), 1u) << "hidden while the purchase is in flight";
  const std::vector<Water> sent = payment.Purchases();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cardBindingId, "binding-2");
  EXPECT_EQ(sent[0].volume, 5);
}

// Filling the choice once wrote every row's card into the purchase, so the last card stayed in
// it after the choice closed untapped, and a later payment by points carried it.
TEST(CardChoice, OnlyTheTappedRowSetsTheCardAndPointsPayWithoutOne) {
  PaymentClient payment;
  payment.Customer().cards = Cards(3);
  payment.Customer().pointsCount = 1000;
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kPresets[0]));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Visible(kCardChoice));
  EXPECT_FALSE(payment.Screen().water.cardBindingId.has_value()) << "filled, nothing tapped";
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/ChoseCardPopUp/Panel/Close"));
  EXPECT_FALSE(payment.Screen().water.cardBindingId.has_value()) << "closed untapped";

  ASSERT_TRUE(payment.client.Tap("PaymentScreen/Bonus/Switch"));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  payment.client.Frames(1);
  std::vector<Water> sent = payment.Purchases();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].useBonus);
  EXPECT_EQ(sent[0].cardBindingId.value_or(""), "");
  EXPECT_FALSE(payment.Screen().water.cardBindingId.has_value());
}

// A card that paid one purchase stays out of the next one of the same visit unless it is tapped
// again: by points nothing goes with it, and the choice starts with no card.
TEST(CardChoice, ACardThatPaidBeforeIsNotCarriedIntoTheNextPurchase) {
  PaymentClient payment;
  payment.service.buyReply = FakeHttp::Ok(OrderReply("Заказ отклонён"));
  payment.Customer().cards = Cards(3);
  payment.Customer().pointsCount = 1000;
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kPresets[0]));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  Rows(payment)[2]->BuyWithThisCard();
  payment.client.Frames(2);
  ASSERT_EQ(payment.Purchases().size(), 1u);
  EXPECT_EQ(payment.Purchases()[0].cardBindingId, "binding-3");
  ASSERT_FALSE(payment.Screen().CheckoutRunning());

  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Visible(kCardChoice));
  EXPECT_FALSE(payment.Screen().water.cardBindingId.has_value());
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/ChoseCardPopUp/Panel/Close"));
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/Bonus/Switch"));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  payment.client.Frames(2);
  ASSERT_EQ(payment.Purchases().size(), 2u);
  EXPECT_EQ(payment.Purchases()[1].cardBindingId.value_or(""), "");
  EXPECT_TRUE(payment.Purchases()[1].useBonus);
}

TEST(CardChoice, OpeningTheChoiceTwiceLeavesOneSetOfRows) {
  PaymentClient payment;
  payment.Customer().cards = Cards(2);
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Tap("PaymentScreen/ChoseCardPopUp/Panel/Close"));
  EXPECT_FALSE(payment.client.Visible(kCardChoice));
  EXPECT_EQ(Rows(payment).size(), 2u) << "the rows stay until the next filling";
  ASSERT_TRUE(payment.client.Tap(kBuy));
  EXPECT_TRUE(payment.client.Visible(kCardChoice));
  EXPECT_EQ(Rows(payment).size(), 2u);
  payment.client.Frames(1);
  EXPECT_EQ(payment.client.Find(kCardRows)->children().size(), 2u);
}

TEST(CardChoice, ACustomerWithoutCardsGetsAnEmptyChoice) {
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    PaymentClient payment;
    payment.Open();
    if (listed) {
      payment.Customer().cards = std::vector<Card>{};
    } else {
      payment.Customer().cards.reset();
    }
    ChoseCardPopUp* popUp = SceneInstance<ChoseCardPopUp>();
    ASSERT_NE(popUp, nullptr);
    popUp->CardsPopUpInit(payment.Screen());
    EXPECT_TRUE(Rows(payment).empty());
  }
}

// Each row raises its close event after starting the purchase; the event starts with a handler
// of its own, so a row outside any pop-up raises it safely too.
TEST(CardChoice, ARowRaisesItsCloseEventAfterThePurchaseIsUnderWay) {
  PaymentClient payment;
  payment.Customer().cards = Cards(2);
  payment.Open();
  ASSERT_TRUE(payment.client.Tap(kBuy));
  CardToChooseRow* row = Rows(payment).front();
  EXPECT_EQ(row->CloseParent.Count(), 2u);
  std::size_t sentWhenClosed = 0;
  row->CloseParent.AddListener(
      [&] { sentWhenClosed = payment.client.fakes.http.SentTo(kBuyUrl).size(); });
  row->BuyWithThisCard();
  EXPECT_EQ(sentWhenClosed, 1u);
}

}  // namespace
}  // namespace rorizar::purchase_test
