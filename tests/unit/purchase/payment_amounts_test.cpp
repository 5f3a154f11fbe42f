#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/number_text.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "tests/unit/purchase/purchase_fixture.hpp"

namespace rorizar::purchase_test {
namespace {

// The litres and the sum follow each other from the tariff fetched for the machine.
TEST(PaymentAmounts, LitresAndSumFollowEachOtherFromTheTariff) {
  struct Case {
    const char* name;
    std::string tariff;  // the price reply
    const char* field;
    std::string typed;
    std::string litres;
    std::string sum;
    std::int32_t volume;
    std::vector<int> lit;
  };
  // A typed sum is divided by the tariff and cut to whole litres: 100 / 3.5 is 28.57, so 28 litres
  // are bought and the sum is rewritten to 28 × 3.5 = 98. Typed litres give a sum with two
  // decimals instead, such as 66.50 for 19. Lit presets are counted from 0. A zero tariff and a
  // quotient too large for the volume, such as 1e30 / 0.01, both end in no litres.
  const Case cases[] = {
      {"a sum buys whole litres and is rewritten for them", "3.5", kSum, "100", "28", "98", 28, {}},
      {"10.99 litres' worth buys 10", "3.5", kSum, "38.49", "10", "35", 10, {}},
      {"19 litres light the third preset only", "3.5", kLitres, "19", "19", "66.50", 19, {2}},
      {"5 litres light the first", "3.5", kLitres, "5", "5", "17.50", 5, {0}},
      {"a volume no preset has", "3.5", kLitres, "7", "7", "24.50", 7, {}},
      {"a sum that is no number", "3.5", kSum, "сто", "0", "0", 0, {}},
      {"a tariff of 0 buys no litres", "0", kSum, "100", "0", "0", 0, {}},
      {"a sum beyond every volume buys none", "0.01", kSum, "1e30", "0", "0", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each row keeps the volume and the lit presets of one case out of the next.
    PaymentClient payment;
    // The price has to be set before opening, because that is when the screen asks for it.
    payment.service.price = c.tariff;
    payment.Open();
    payment.Enter(c.field, c.typed);
    EXPECT_EQ(payment.client.Text(kLitres), c.litres);
    EXPECT_EQ(payment.client.Text(kSum), c.sum);
    EXPECT_EQ(payment.Screen().water.volume, c.volume);
    EXPECT_EQ(payment.LitPresets(), c.lit);
  }
}

// A litres text is a whole number of litres or none at all: "2.5" once became 25 litres and was
// charged as such. What Buy then sends is what the sum field shows.
TEST(PaymentAmounts, LitresAreAWholeNumberOrNothingIsOrdered) {
  struct Case {
    std::string typed;
    std::string sum;                      // at the tariff of 3.5
    std::optional<std::int32_t> ordered;  // the volume Buy sends; none: nothing is sent
    bool note;                            // the field is said to hold no whole number of litres
  };
  const Case cases[] = {
      {"2.5", "0.00", std::nullopt, true}, {"7,5", "0.00", std::nullopt, true},
      {"1e3", "0.00", std::nullopt, true}, {" 5 ", "17.50", 5, false},
      {"٥", "0.00", std::nullopt, true},   {"", "0.00", std::nullopt, true},
      {"-3", "0.00", std::nullopt, true},  {"100", "350.00", 100, false},
      {"101", "353.50", 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    PaymentClient payment;
    payment.Customer().cards = Cards(1);
    payment.Open();
    ASSERT_TRUE(payment.client.Tap(kPresets[0]));
    TextInput* litres = payment.client.Get<TextInput>(kLitres);
    litres->SetText("");
    payment.client.Type(kLitres, c.typed);
    payment.client.Frames(1);
    // Never the digits run together: the field keeps what was typed.
    EXPECT_EQ(litres->text(), c.typed);
    EXPECT_EQ(payment.client.Text(kSum), c.sum);
    EXPECT_EQ(payment.LitPresets(), c.typed == " 5 " ? std::vector<int>{0} : std::vector<int>{});
    // An empty field is not called wrong while it is being typed into, only once Buy is tapped.
    EXPECT_EQ(payment.client.Visible(kLitresNote), c.note && !c.typed.empty());

    ASSERT_TRUE(payment.client.Tap(kBuy));
    payment.client.Frames(1);
    const std::vector<Water> sent = payment.Purchases();
    EXPECT_EQ(payment.client.Visible(kLitresNote), c.note);
    if (!c.ordered) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].volume, *c.ordered);
    EXPECT_EQ(sent[0].cardBindingId.value_or(""), "binding-1");
    EXPECT_EQ(FixedText(payment.Screen().waterPrice * static_cast<float>(sent[0].volume), 2),
              c.sum);
  }
}

// A volume is only orderable while its sum fits the sum field whole: "54999996.0" once stood in
// the field for 9999999 litres, an amount cut to the field's width that was not the one charged.
TEST(PaymentAmounts, AVolumeWhoseSumTheFieldCannotShowIsNotOrdered) {
  struct Case {
    const char* name;
    const char* field;
    std::string typed;
    std::string sum;  // at the tariff of 3.5, the field holding nine characters
    std::optional<std::int32_t> ordered;
  };
  const Case cases[] = {
      {"the largest sum that fits", kLitres, "285714", "999999.00", 285714},
      {"one litre more", kLitres, "285715", "", std::nullopt},
      {"seven digits of litres", kLitres, "9999999", "", std::nullopt},
      {"a sum of nine digits", kSum, "999999999", "", std::nullopt},
      {"a sum that fits", kSum, "350", "350", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    payment.Customer().cards = Cards(1);
    payment.Open();
    payment.Enter(c.field, c.typed);
    EXPECT_EQ(payment.client.Text(kSum), c.sum);
    EXPECT_EQ(payment.client.Visible(kAmountNote), !c.ordered.has_value());
    EXPECT_FALSE(payment.client.Visible(kLitresNote)) << "a whole number of litres all the same";
    ASSERT_TRUE(payment.client.Tap(kBuy));
    payment.client.Frames(1);
    const std::vector<Water> sent = payment.Purchases();
    if (!c.ordered) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(payment.client.Visible(kAmountNote));
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].volume, *c.ordered);
  }
}

// The sum reads "." and "," alike as its decimal mark, and nothing else as a number.
TEST(PaymentAmounts, TheSumTakesEitherDecimalMark) {
  struct Case {
    const char* typed;
    const char* litres;
    const char* sum;
  };
  const Case cases[] = {
      {"7,5", "2", "7"},        {"7.5", "2", "7"}, {"38,49", "10", "35"},
      {" 17,50 ", "5", "17.5"}, {"1e3", "0", "0"}, {"-35", "0", "0"},
      {"7,5,0", "0", "0"},      {"٥٠", "0", "0"},  {"1 000", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    PaymentClient payment;
    payment.Open();
    payment.Enter(kSum, c.typed);
    EXPECT_EQ(payment.client.Text(kLitres), c.litres);
    EXPECT_EQ(payment.client.Text(kSum), c.sum);
    EXPECT_FALSE(payment.client.Visible(kLitresNote));
  }
}

// A mistake in the litres is mended by a preset or by the sum, which both give whole litres.
TEST(PaymentAmounts, APresetOrASumClearsTheLitresMistake) {
  PaymentClient payment;
  payment.Customer().cards = Cards(1);
  payment.Open();
  payment.Enter(kLitres, "2.5");
  ASSERT_TRUE(payment.client.Visible(kLitresNote));
  payment.Enter(kSum, "35");
  EXPECT_FALSE(payment.client.Visible(kLitresNote));
  EXPECT_EQ(payment.client.Text(kLitres), "10");
  payment.Enter(kLitres, "1,5");
  ASSERT_TRUE(payment.client.Visible(kLitresNote));
  ASSERT_TRUE(payment.client.Tap(kPresets[2]));
  EXPECT_FALSE(payment.client.Visible(kLitresNote));
  ASSERT_TRUE(payment.client.Tap(kBuy));
  payment.client.Frames(1);
  ASSERT_EQ(payment.Purchases().size(), 1u);
  EXPECT_EQ(payment.Purchases()[0].volume, 19);
}

TEST(PaymentAmounts, LettersInTheLitresFieldMeanNoVolume) {
  PaymentClient payment;
  payment.Open();
  payment.Enter(kLitres, "10");
  // The second preset is lit first, so finding none lit at the end shows that the bad text put it
  // out.
  ASSERT_EQ(payment.LitPresets(), std::vector<int>{1});
  // The field takes digits only from the keyboard; pasted text still reaches the handler.
  payment.client.Get<TextInput>(kLitres)->SetText("десять");
  payment.client.Frames(1);
  EXPECT_EQ(payment.Screen().water.volume, 0);
  EXPECT_EQ(payment.client.Text(kSum), "0.00");
  EXPECT_TRUE(payment.LitPresets().empty());
}

TEST(PaymentAmounts, EachPresetSetsItsVolumeAndLightsItself) {
  const int litres[] = {5, 10, 19};
  PaymentClient payment;
  payment.Open();
  // The same client serves all three taps, so each tap must also put out the preset lit before it.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(litres[i]);
    ASSERT_TRUE(payment.client.Tap(kPresets[i]));
    EXPECT_EQ(payment.client.Text(kLitres), std::to_string(litres[i]));
    EXPECT_EQ(payment.Screen().water.volume, litres[i]);
    EXPECT_EQ(payment.LitPresets(), std::vector<int>{i});
  }
  EXPECT_EQ(payment.client.Text(kSum), "66.50");
}

// The tariff label shows the machine's listed price; what is charged follows the price fetched
// when the screen opens, once it has arrived.
TEST(PaymentAmounts, FirstVisitShowsTheListedTariffAndComputesWithTheFetchedOne) {
  PaymentClient payment;
  payment.service.price = "4.5";
  // Held replies keep the screen in the state between opening and the arrival of the price.
  payment.client.fakes.http.HoldAll(true);
  payment.Open(Machine(12, 4));

  EXPECT_EQ(payment.client.Text("PaymentScreen/VodomatNumber"), "Водомат №12");
  EXPECT_EQ(payment.client.Text("PaymentScreen/Tariff"), "Тариф 1 л. = 4.00");
  EXPECT_EQ(payment.client.Text(kLitres), "0");
  EXPECT_EQ(payment.client.Text(kSum), "0.00");
  // The request carries the machine's id, 1012, while the label shows its number, 12.
  const auto asked = payment.client.fakes.http.SentTo(kPricePrefix + "?id=1012&city=5");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(FakeHttp::HeaderExact(asked[0], "token"), "session-token");
  // Until the price arrives, the listed one is all there is.
  payment.Enter(kLitres, "2");
  EXPECT_EQ(payment.client.Text(kSum), "8.00");

  // Holding ends before the queued reply is released, and two frames pass before the new price is
  // read.
  payment.client.fakes.http.HoldAll(false);
  payment.client.fakes.http.ReleaseAll();
  payment.client.Frames(2);
  EXPECT_EQ(payment.Screen().waterPrice, 4.5f);
  // The fetched price is also written into the chosen machine, yet the label checked below still
  // shows 4.00.
  EXPECT_EQ(payment.Screen().choosenVodomat->waterCost, 4.5f);
  // The litres are entered again so that the sum is worked out with the new price: 2 × 4.5 = 9.00.
  payment.Enter(kLitres, "2");
  EXPECT_EQ(payment.client.Text(kSum), "9.00");
  EXPECT_EQ(payment.client.Text("PaymentScreen/Tariff"), "Тариф 1 л. = 4.00");
}

TEST(PaymentAmounts, TheNextMachineComputesWithThePreviousTariffUntilItsOwnArrives) {
  PaymentClient payment;
  payment.service.price = "3.5";
  payment.Open(Machine(12, 4));
  payment.client.fakes.http.HoldAll(true);
  payment.Reopen(Machine(13, 6));
  EXPECT_EQ(payment.client.Text("PaymentScreen/Tariff"), "Тариф 1 л. = 6.00");
  payment.Enter(kLitres, "2");
  // The sum uses the first machine's fetched 3.5 and not the listed 6, which would give 12.00. The
  // order already names the new machine, as the next check shows.
  EXPECT_EQ(payment.client.Text(kSum), "7.00");
  EXPECT_EQ(payment.Screen().water.idVodomat, 1013);
}

TEST(PaymentAmounts, APriceThatIsNoNumberKeepsTheTariffAndStopsTheActivation) {
  PaymentClient payment;
  payment.Open();
  ASSERT_EQ(payment.Screen().waterPrice, 3.5f);
  // Buying with neither a card nor points opens the go-to-settings pop-up.
  ASSERT_TRUE(payment.client.Tap(kBuy));
  ASSERT_TRUE(payment.client.Visible(kGoToSettings));

  payment.service.price = "цена";
  payment.Reopen(Machine(14, 9));
  EXPECT_EQ(payment.Screen().waterPrice, 3.5f);
  EXPECT_EQ(payment.Screen().choosenVodomat->waterCost, 9.0f);
  EXPECT_TRUE(payment.client.Visible(kGoToSettings)) << "the activation stopped before hiding";
  EXPECT_TRUE(payment.client.fakes.log.Contains("The water price reply is not a number"));
  EXPECT_FALSE(payment.Manager().State().noInternet);
}

TEST(PaymentAmounts, LabelsFollowTheLanguage) {
  struct Case {
    const char* language;
    const char* number;
    const char* tariff;
  };
  const Case cases[] = {
      {"Russian", "Водомат №12", "Тариф 1 л. = 4.25"},
      {"English", "Machine №12", "Tariff 1 l. = 4.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    PaymentClient payment(c.language);
    payment.Open(Machine(12, 4.25f));
    EXPECT_EQ(payment.client.Text("PaymentScreen/VodomatNumber"), c.number);
    EXPECT_EQ(payment.client.Text("PaymentScreen/Tariff"), c.tariff);
  }
}

TEST(PaymentAmounts, TheBonusSwitchFlipsItsLookEachTap) {
  PaymentClient payment;
  payment.Open();
  const char* kSwitch = "PaymentScreen/Bonus/Switch";
  // The switch starts off, and an odd number of taps leaves it on; the check after reopening could
  // not tell a kept choice from a reset one otherwise.
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(payment.client.Tap(kSwitch));
    EXPECT_EQ(payment.Screen().usingBonuses, on);
    EXPECT_EQ(payment.client.Visible("PaymentScreen/Bonus/Switch/On"), on);
    EXPECT_EQ(payment.client.Visible("PaymentScreen/Bonus/Switch/Off"), !on);
    EXPECT_EQ(payment.client.Get<Image>(kSwitch)->color,
              on ? kGreen : Color::Rgba(179, 179, 179, 255));
  }
  // The choice is not reset by the next visit.
  payment.Reopen(Machine(15));
  EXPECT_TRUE(payment.Screen().usingBonuses);
}

// A phone shows the letters keyboard for a plain text field, where a customer standing at the
// machine had to look for the digits; the amounts ask for the number pad, and still take
// whatever is typed or pasted, so the screen's own words say what is wrong with it.
TEST(PaymentAmounts, AmountFieldsAskForTheNumberPadAndStillTakeAnyText) {
  struct Case {
    const char* field;
    InputContent content;
  };
  const Case cases[] = {{kLitres, InputContent::Number}, {kSum, InputContent::Decimal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    PaymentClient payment;
    payment.Open();
    const TextInput* field = payment.client.Get<TextInput>(c.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->content, c.content);
  }
  PaymentClient payment;
  payment.Open();
  payment.Enter(kLitres, "abc");
  EXPECT_EQ(payment.client.Text(kLitres), "abc");
  EXPECT_TRUE(payment.client.Visible(kLitresNote));
}

}  // namespace
}  // namespace rorizar::purchase_test
