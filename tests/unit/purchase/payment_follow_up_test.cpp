/*
 * Drives the payment screen, on the fixture's fake transport and clock, through what follows a
 * purchase: the pop-up that counts down from 120 s, polls the order and tells its end, and the
 * answers that prevent it from opening. Each case builds a new PaymentClient, so nothing carries
 * over between cases. A test that needs a special answer to the purchase must set buyReply before
 * it buys. orderStatus and orderBody may change while the follow-up runs, because the service
 * handler reads them at each request. Expected request counts come from the beat of one poll every
 * five seconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/customer_texts.hpp"
#include "purchase/card_to_choose_row.hpp"
#include "shell/bottom_bar.hpp"
#include "tests/unit/purchase/purchase_fixture.hpp"

namespace rorizar::purchase_test {
namespace {

// Every reply here arrives as HTTP 200, so the decision rests on the order's waterStatus alone.
// Accepted, queued and being processed open the countdown. Another status is shown to the customer
// in its own words, and a reply with no order gets a fixed message.
TEST(FollowUp, StartsOnlyForAnAcceptedOrderAndOtherwiseSaysWhyNot) {
  struct Case {
    const char* name;
    std::string reply;
    bool followed;
    std::string told;  // the pop-up's message when not followed
  };
  const Case cases[] = {
      {"accepted in capitals among other words", OrderReply("Заявка ПРИНЯТА в работу"), true, ""},
      {"queued", OrderReply("Заказ в очереди"), true, ""},
      {"being processed", OrderReply("Заказ в обработке"), true, ""},
      {"refused in its own words", OrderReply("Отклонено банком"), false, "Отклонено банком"},
      {"a reply without an order", "{}", false, "Заказ не принят."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    payment.service.buyReply = FakeHttp::Ok(c.reply);
    payment.BuyWithOneCard();
    EXPECT_EQ(payment.client.Visible(kTimerPopUp), c.followed);
    EXPECT_EQ(payment.client.Visible("PopUp"), !c.followed);
    if (c.followed) {
      // rfind with position 0 matches only at the start of the text, so this is a prefix check. It
      // leaves the status words after the prefix open, since they differ from case to case.
      EXPECT_EQ(payment.client.Text(kStatus).rfind(std::string(kWaitText) + "120 с.\nСтатус: ", 0),
                0u)
          << payment.client.Text(kStatus);
      EXPECT_TRUE(payment.client.Visible(kLoading));
    } else {
      EXPECT_EQ(payment.client.Text("PopUp/Message"), c.told);
      // A refused order must release the checkout, otherwise the next Buy would be ignored as a
      // second purchase.
      EXPECT_FALSE(payment.Screen().CheckoutRunning());
    }
    EXPECT_TRUE(payment.client.fakes.log.Contains(c.reply)) << "the reply is logged";
  }
}

// The count left is 120 minus the whole seconds elapsed, and a poll goes out whenever that count
// is a multiple of five. At 4.5 s the text therefore says 116 and nothing has been asked; at 5.5 s
// the first request has been sent.
TEST(FollowUp, CountsDownAsksEveryFiveSecondsAndTimesOutWhenNothingChanges) {
  PaymentClient payment;
  payment.BuyWithOneCard();
  EXPECT_EQ(payment.client.Text(kStatus), std::string(kWaitText) + "120 с.\nСтатус: " + kAccepted);
  payment.client.RunFor(4.5);
  EXPECT_EQ(payment.OrderRequests(), 0u);
  EXPECT_EQ(payment.client.Text(kStatus), std::string(kWaitText) + "116 с.\nСтатус: " + kAccepted);
  payment.client.RunFor(1);
  EXPECT_EQ(payment.OrderRequests(), 1u);

  ASSERT_TRUE(payment.RunUntilCountdown(1));
  // Count 1 means 119 s have passed, so the polls at 5, 10 and so on up to 115 s have gone out:
  // 115 / 5 = 23.
  EXPECT_EQ(payment.OrderRequests(), 23u);
  ASSERT_TRUE(payment.client.RunUntil([&] { return payment.client.Visible(kError); }, 2));
  EXPECT_EQ(payment.OrderRequests(), 24u) << "the last one at 120 s";
  EXPECT_EQ(payment.client.Text(kStatus), kTimeOutText);
  EXPECT_FALSE(payment.client.Visible(kLoading));
  EXPECT_FALSE(payment.client.Visible(kDone));

  // 4.9 s and then 0.2 s bracket the five seconds for which the final message stays up before the
  // pop-up closes.
  payment.client.RunFor(4.9);
  EXPECT_TRUE(payment.client.Visible(kTimerPopUp));
  payment.client.RunFor(0.2);
  EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
  EXPECT_EQ(payment.ShownScreen(), Screen::Payment);
  // Two further beats would fall within these 10 s, so an unchanged count shows that polling has
  // stopped.
  payment.client.RunFor(10);
  EXPECT_EQ(payment.OrderRequests(), 24u);

  // The purchase is over: Buy works again.
  ASSERT_TRUE(payment.client.Tap(kBuy));
  // Purchases counts from the client's start: the one that timed out and the new one.
  EXPECT_EQ(payment.Purchases().size(), 2u);
}

TEST(FollowUp, ACancelledOrderIsToldForFiveSecondsAndTheScreenStays) {
  PaymentClient payment;
  payment.BuyWithOneCard();
  // Five polls, at 5 to 25 s, have already been answered as accepted. The cancellation set after
  // them can first be seen by the sixth, at 30 s.
  payment.client.RunFor(26);
  payment.service.orderStatus = kCancelled;
  ASSERT_TRUE(
      payment.client.RunUntil([&] { return payment.client.Text(kStatus) == kCancelledText; }, 6));
  EXPECT_EQ(payment.OrderRequests(), 6u) << "seen after the reply of the 30 s request";
  EXPECT_FALSE(payment.client.Visible(kLoading));
  EXPECT_TRUE(payment.client.Visible(kTimerPopUp));
  payment.client.RunFor(5.1);
  EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
  // This carries the clock past 120 s from the purchase, the moment at which a countdown still
  // running would put its time-out text over the cancellation.
  payment.client.RunFor(100);
  EXPECT_EQ(payment.ShownScreen(), Screen::Payment);
  EXPECT_FALSE(payment.client.Visible(kError));
  EXPECT_EQ(payment.client.Text(kStatus), kCancelledText) << "no time-out message follows";
  EXPECT_EQ(payment.OrderRequests(), 6u);
}

// The machine reports its end in the very last second, when the countdown has reached 0: the
// customer is told that end, and no time-out error follows it.
TEST(FollowUp, AnEndReportedInTheLastSecondIsNotFollowedByAnError) {
  // Both kinds of end are covered, because they leave the customer on different screens: success
  // goes home, a cancellation stays on payment.
  struct Case {
    const char* status;
    const char* told;
    int screenAfter;
  };
  const Case cases[] = {
      {kSent, kSuccessText, Screen::Home},
      {kCancelled, kCancelledText, Screen::Payment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    PaymentClient payment;
    payment.BuyWithOneCard();
    // The 115 s request is answered with the end, but its reply is slow: it arrives during the
    // last second, after the countdown reached 0.
    ASSERT_TRUE(payment.RunUntilCountdown(6));
    // Count 6 is 114 s in, just before the poll at 115 s. The status changes and the hold begins
    // here, so that poll is the first to meet both.
    payment.service.orderStatus = c.status;
    payment.client.fakes.http.HoldAll(true);
    ASSERT_TRUE(payment.RunUntilCountdown(1));
    // Exactly one held request proves that the 115 s poll is the one waiting and that the 120 s
    // poll has not gone out yet.
    ASSERT_EQ(payment.client.fakes.http.HeldCount(), 1u);
    // The hold is lifted before the release, so a poll sent from now on is not held in its turn.
    payment.client.fakes.http.HoldAll(false);
    payment.client.fakes.http.ReleaseAll();
    payment.client.Frames(1);
    EXPECT_EQ(payment.client.fakes.http.HeldCount(), 0u) << "the last poll was answered";

    ASSERT_TRUE(payment.client.RunUntil([&] { return payment.client.Text(kStatus) == c.told; }, 2));
    payment.client.RunFor(5.2);
    EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
    EXPECT_EQ(payment.ShownScreen(), c.screenAfter);
    // Time for a late time-out to overwrite the message or open the pop-up again.
    payment.client.RunFor(10);
    EXPECT_EQ(payment.client.Text(kStatus), c.told);
    EXPECT_FALSE(payment.client.Visible(kError));
    EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
  }
}

// The end of an order once switched home from wherever the customer had gone, and left the bar
// lighting the button pressed before. Only a customer still on the payment screen is taken home,
// through the bar; one elsewhere is told the end there and stays.
TEST(FollowUp, SuccessGoesHomeOnlyFromThePaymentScreenAndElsewhereTheEndIsTold) {
  // The pop-up belongs to the payment screen, so a customer who has left it is told through the
  // general pop-up instead. That one must stay hidden for a customer who is still waiting.
  struct Case {
    const char* name;
    bool leave;  // the customer goes to the profile's settings while the order runs
    const char* finalStatus;
    const char* told;
    int screenAfter;
  };
  const Case cases[] = {
      {"success, still waiting", false, "Водомат ВЫПОЛНИЛ заказ", kSuccessText, Screen::Home},
      {"success, gone elsewhere", true, "Водомат ВЫПОЛНИЛ заказ", kSuccessText, kSettingsScreen},
      {"cancelled, gone elsewhere", true, kCancelled, kCancelledText, kSettingsScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    // The customer came by the bar's Addresses button, which is lit.
    BottomBar* bar = payment.client.Get<BottomBar>("BottomBar");
    // All buttons are put out first, so that exactly one is lit and the loop at the end can check
    // every button's colour.
    bar->AllDisable();
    bar->enabledButtons[1].Get()->color = BottomBar::kActive;
    payment.BuyWithOneCard();
    payment.client.RunFor(2);
    if (c.leave) {
      // Switching through the manager leaves the bar as it is, so button 1 is still expected to be
      // lit afterwards.
      payment.Manager().SwitchScreen(kSettingsScreen);
      payment.client.Frames(1);
    }
    payment.service.orderStatus = c.finalStatus;
    ASSERT_TRUE(
        payment.client.RunUntil([&] { return payment.client.Text(kStatus) == c.told; }, 10));
    EXPECT_EQ(payment.client.Visible(kPopUpMessage), c.leave);
    if (c.leave) {
      EXPECT_EQ(payment.client.Text(kPopUpMessage), c.told);
    }
    // The end is shown for five seconds before anything moves. Just before that, a waiting
    // customer must still be on the payment screen; just after, success has taken them home.
    payment.client.RunFor(4.9);
    EXPECT_EQ(payment.ShownScreen(), c.leave ? kSettingsScreen : Screen::Payment);
    payment.client.RunFor(0.2);
    EXPECT_EQ(payment.ShownScreen(), c.screenAfter);
    // activeSelf asks the pop-up about its own state, which is meaningful even when the customer
    // is on another screen.
    EXPECT_FALSE(payment.Screen().timerPopUp.Get()->activeSelf());
    // The status changed at 2 s, so the first poll, at 5 s, already brings the end and no other
    // may follow.
    EXPECT_EQ(payment.OrderRequests(), 1u);
    // Going home through the bar lights button 0. In the cases where the customer stays elsewhere,
    // button 1 keeps its light.
    const std::size_t lit = c.screenAfter == Screen::Home ? 0 : 1;
    for (std::size_t i = 0; i < bar->enabledButtons.size(); ++i) {
      EXPECT_EQ(bar->enabledButtons[i].Get()->color,
                i == lit ? BottomBar::kActive : BottomBar::kIdle)
          << "bar button " << i;
    }
    payment.client.RunFor(10);
    EXPECT_EQ(payment.ShownScreen(), c.screenAfter) << "nothing switches later";
  }
}

TEST(FollowUp, ComingBackToTheMachineWhileItRunsKeepsItsPopUp) {
  PaymentClient payment;
  payment.BuyWithOneCard();
  payment.client.RunFor(2);
  // Reopen goes by way of the settings screen, because switching to the screen already shown would
  // not activate it again.
  payment.Reopen(Machine());
  EXPECT_TRUE(payment.client.Visible(kTimerPopUp));
  EXPECT_TRUE(payment.client.Visible(kLoading));
  payment.client.RunFor(2);
  // About four seconds have passed in all, hence 116. A countdown restarted by the return would
  // stand near 118.
  EXPECT_NE(payment.client.Text(kStatus).find("\n116 с."), std::string::npos)
      << payment.client.Text(kStatus);
}

TEST(FollowUp, OrderRepliesAreReadOverTheHeldOrderAndABrokenOneChangesNothing) {
  PaymentClient payment;
  payment.BuyWithOneCard();
  payment.service.orderBody = "<html>gateway</html>";
  // Runs past the poll at 5 s, which gets the HTML body. The held status must survive it, and
  // polling must go on.
  payment.client.RunFor(5.5);
  EXPECT_NE(payment.client.Text(kStatus).find(std::string("Статус: ") + kAccepted),
            std::string::npos)
      << payment.client.Text(kStatus);
  EXPECT_EQ(payment.OrderRequests(), 1u);

  // Only the status comes: the number stays, so the next request goes to 77 again.
  payment.service.orderBody = R"({"order":{"waterStatus":"Заказ в обработке"}})";
  payment.client.RunFor(5);
  EXPECT_EQ(payment.OrderRequests(), 2u);
  // The poll at 10 s brought the order without an id. This one, at 15 s, is the first that a lost
  // id would send to another address, and OrderRequests counts only requests for order 77.
  payment.client.RunFor(5);
  EXPECT_NE(payment.client.Text(kStatus).find("Статус: Заказ в обработке"), std::string::npos);
  EXPECT_EQ(payment.OrderRequests(), 3u);
  EXPECT_TRUE(payment.client.Visible(kTimerPopUp));
}

TEST(FollowUp, SpeaksEnglishToAnEnglishCustomer) {
  struct Case {
    const char* name;
    std::string status;  // from 7 s on
    std::string told;
  };
  const Case cases[] = {
      {"success", "Водомат выполнил заказ",
       "The machine's balance is topped up by 17.50.\nPut a container under the spout and "
       "press START on the machine."},
      {"cancelled", kCancelled, "The order could not be completed."},
      {"time-out", kAccepted, "An error occurred! Please contact the support service."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment("English");
    payment.BuyWithOneCard();
    // The service's status, which it writes in Russian, in the customer's language.
    EXPECT_EQ(payment.client.Text(kStatus),
              "Please wait, the machine will process the order within\n120 s.\nStatus: Order "
              "accepted");
    payment.client.RunFor(7);
    payment.service.orderStatus = c.status;
    // The limit has to cover the time-out case, where nothing changes and the text appears only
    // some 113 s after this point.
    ASSERT_TRUE(
        payment.client.RunUntil([&] { return payment.client.Text(kStatus) == c.told; }, 120));
  }
}

// One purchase at a time: every further tap would be a new order and a second charge.
TEST(OnePurchaseAtATime, BuyAndCardRowsDoNothingWhileACheckoutRuns) {
  enum class Moment { PurchaseInFlight, FollowUp };
  enum class Tap { Buy, CardRow };
  struct Case {
    const char* name;
    Moment moment;
    Tap tap;
  };
  const Case cases[] = {
      {"Buy while the purchase is in flight", Moment::PurchaseInFlight, Tap::Buy},
      {"Buy during the follow-up", Moment::FollowUp, Tap::Buy},
      {"a card row while the purchase is in flight", Moment::PurchaseInFlight, Tap::CardRow},
      {"a card row during the follow-up", Moment::FollowUp, Tap::CardRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    // With two cards Buy opens the card choice instead of purchasing at once, which gives the test
    // rows to press.
    payment.Customer().cards = Cards(2);
    payment.Open();
    ASSERT_TRUE(payment.client.Tap(kPresets[0]));
    ASSERT_TRUE(payment.client.Tap(kBuy));
    std::vector<CardToChooseRow*> rows;
    payment.client.Find(kCardRows)->GetComponentsInChildren(rows, true);
    ASSERT_EQ(rows.size(), 2u);
    // The choice may destroy its rows when it closes. A weak reference lets the test find that out
    // below instead of following a dangling pointer.
    const Weak<CardToChooseRow> second = rows[1]->WeakAs(rows[1]);
    // Holding must begin before the row buys, so that the purchase stays unanswered while the
    // second tap is made.
    if (c.moment == Moment::PurchaseInFlight) payment.client.fakes.http.HoldAll(true);
    rows[0]->BuyWithThisCard();
    payment.client.Frames(2);
    if (c.moment == Moment::FollowUp) {
      ASSERT_TRUE(payment.client.Visible(kTimerPopUp));
    }

    if (c.tap == Tap::Buy) {
      ASSERT_TRUE(payment.client.Tap(kBuy));
    } else {
      ASSERT_NE(second.Get(), nullptr);
      second.Get()->BuyWithThisCard();
      payment.client.Frames(1);
    }
    EXPECT_EQ(payment.Purchases().size(), 1u);
    // The second row would have put binding-2 here, even if no request had been sent for it.
    EXPECT_EQ(payment.Screen().water.cardBindingId, "binding-1") << "the running purchase's card";
    EXPECT_FALSE(payment.client.Visible(kCardChoice));
    EXPECT_TRUE(payment.client.fakes.log.Contains("a purchase is already running"));
  }
}

// A 402 or 404 is a final answer: its text is shown and the checkout ends. A 500 is treated like a
// lost connection, so the checkout stays open and no message is expected.
TEST(RefusedPurchase, ShowsTheServicesReasonWhileA500StillWaitsForTheNetwork) {
  struct Case {
    const char* name;
    HttpResponse reply;
    bool noNetwork;
    std::string told;
  };
  const Case cases[] = {
      {"402 with an error text",
       FakeHttp::Status(402, R"({"error":"Недостаточно бонусных баллов для оплаты"})"), false,
       "Недостаточно бонусных баллов для оплаты"},
      {"404 with a message", FakeHttp::Status(404, R"({"message":"Водомат не найден"})"), false,
       "Водомат не найден"},
      {"500", FakeHttp::Status(500, R"({"error":"internal error"})"), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentClient payment;
    payment.service.buyReply = c.reply;
    payment.BuyWithOneCard();
    EXPECT_EQ(payment.client.Visible("NoInternet"), c.noNetwork);
    EXPECT_EQ(payment.Manager().State().noInternet, c.noNetwork);
    EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
    EXPECT_EQ(payment.client.Visible("PopUp"), !c.noNetwork);
    if (!c.noNetwork) {
      EXPECT_EQ(payment.client.Text("PopUp/Message"), c.told);
      // The refusal ended the checkout: the customer may try again at once.
      EXPECT_FALSE(payment.Screen().CheckoutRunning());
      ASSERT_TRUE(payment.client.Tap(kBuy));
      // The same refusal answers again, but the count of 2 shows that the second Buy really
      // reached the service.
      EXPECT_EQ(payment.Purchases().size(), 2u);
    } else {
      // Still the same purchase, waiting for Reconnect: another Buy is no second order.
      EXPECT_TRUE(payment.Screen().CheckoutRunning());
      ASSERT_TRUE(payment.client.Tap(kBuy));
      EXPECT_EQ(payment.Purchases().size(), 1u);
    }
  }
}

// The service refuses the session at the purchase itself: the customer is signed out and told
// why, and nothing of the checkout may write its own message over that.
TEST(RefusedPurchase, ASignOutAtThePurchaseKeepsItsMessage) {
  for (const char* language : {"Russian", "English"}) {
    SCOPED_TRACE(language);
    PaymentClient payment(language);
    payment.service.buyReply = FakeHttp::Status(403, R"({"error":"token expired"})");
    payment.BuyWithOneCard();
    // Gives whatever is left of the checkout time to run, so that a late message of its own would
    // show.
    payment.client.RunFor(3);
    EXPECT_EQ(payment.ShownScreen(), Screen::PhoneEntry);
    EXPECT_EQ(payment.client.Text("PopUp/Message"),
              Text(TextId::SessionExpired, LanguageNamed(language)));
    EXPECT_FALSE(payment.client.Visible(kTimerPopUp));
    // The checkout cut short by the sign-out must also end quietly, without a failure escaping
    // from its task.
    EXPECT_FALSE(payment.client.fakes.log.Contains("Unhandled failure in a task"));
  }
}

}  // namespace
}  // namespace rorizar::purchase_test
