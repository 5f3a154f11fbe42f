// A follow-up interrupted by the client's end (a kill, a close) is taken up at the next start
// from what the store held at the last flush, which is all a killed client leaves behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "account/user_profile_screen.hpp"
#include "backend/store_keys.hpp"
#include "purchase/followed_order.hpp"
#include "tests/unit/purchase/purchase_fixture.hpp"

namespace rorizar::purchase_test {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

constexpr std::int64_t kBoughtAtMillis = 1'780'000'000'000;
constexpr const char* kDoneStatus = "Водомат выполнил заказ";
const std::string kSession =
    R"({"access_token":"session-token","user":{"phone":"79001234567","pointsCount":0,)"
    R"("cards":[{"mask":"4242 **** **** 0001","bindingId":"binding-1"}]}})";

// What a client killed `secondsIntoFollowUp` seconds after buying 5 litres with its card left on
// disk.
Values KilledDuringFollowUp(double secondsIntoFollowUp) {
  PaymentClient payment;
  payment.client.fakes.wallClock.SetNowUnixMillis(kBoughtAtMillis);
  payment.BuyWithOneCard();
  EXPECT_TRUE(payment.client.Visible(kTimerPopUp));
  payment.client.RunFor(secondsIntoFollowUp);
  Values left = payment.client.fakes.store.DurableValues();
  left[StoreKey::kUserInfo] = kSession;
  return left;
}

// The client started again on the store `values`, `secondsAfterPurchase` seconds after the
// purchase by the wall clock, its service answering from `service` and everything else with an
// empty record.
struct Restart {
  Restart(const Values& values, double secondsAfterPurchase, std::string language = "Russian")
      : client(fakes::Unstarted({}, std::move(language))) {
    for (const auto& [key, value] : values) client->fakes.store.SetString(key, value);
    client->fakes.store.Flush();
    client->fakes.wallClock.SetNowUnixMillis(
        kBoughtAtMillis + static_cast<std::int64_t>(secondsAfterPurchase * 1000));
    client->fakes.http.SetHandler([this](const HttpRequest& request) {
      if (request.url.rfind(kPricePrefix, 0) == 0) return FakeHttp::Ok(service.price);
      if (request.url == kBuyUrl) return FakeHttp::Ok(OrderReply(kAccepted));
      if (request.url == kOrderUrl) {
        if (orderReply) return *orderReply;
        return FakeHttp::Ok(OrderReply(service.orderStatus));
      }
      if (request.url == kService + "/api/v1/user") return FakeHttp::Ok(kSession);
      return FakeHttp::Ok("{}");
    });
    client->scene->Start();
    client->Frames(3);
  }

  ClientHarness& Client() { return *client; }
  std::size_t OrderRequests() { return client->fakes.http.SentTo(kOrderUrl).size(); }
  std::size_t Purchases() { return client->fakes.http.SentTo(kBuyUrl).size(); }
  bool Kept() { return client->fakes.store.Durable(StoreKey::kFollowedOrder).has_value(); }

  Service service;
  std::optional<HttpResponse> orderReply;
  std::unique_ptr<ClientHarness> client;
};

TEST(FollowUpKept, TheRunningOrderIsWrittenThroughWhenAcceptedAndForgottenOnceItsEndIsShown) {
  PaymentClient payment;
  payment.client.fakes.wallClock.SetNowUnixMillis(kBoughtAtMillis);
  payment.BuyWithOneCard();
  const auto durable = payment.client.fakes.store.Durable(StoreKey::kFollowedOrder);
  ASSERT_TRUE(durable) << "flushed as soon as the order was accepted";
  const FollowedOrder kept = FromJson<FollowedOrder>(*durable);
  EXPECT_EQ(kept.orderId, kOrderId);
  ASSERT_TRUE(kept.machine);
  EXPECT_EQ(kept.machine->id, Machine().id);
  EXPECT_EQ(kept.machine->externalNumber, 12);
  EXPECT_EQ(kept.litres, 5);
  EXPECT_EQ(kept.sum, "17.50");
  EXPECT_DOUBLE_EQ(kept.startedAt, kBoughtAtMillis / 1000.0);
  EXPECT_EQ(kept.waterStatus, kAccepted);

  payment.service.orderStatus = kSent;
  ASSERT_TRUE(
      payment.client.RunUntil([&] { return payment.client.Text(kStatus) == kSuccessText; }, 10));
  EXPECT_FALSE(payment.client.fakes.store.Durable(StoreKey::kFollowedOrder));
  EXPECT_FALSE(payment.client.fakes.store.HasKey(StoreKey::kFollowedOrder));
}

TEST(FollowUpKept, AnOrderNotAcceptedIsNotKept) {
  PaymentClient payment;
  payment.service.buyReply = FakeHttp::Ok(OrderReply("Отклонено банком"));
  payment.BuyWithOneCard();
  EXPECT_FALSE(payment.client.fakes.store.HasKey(StoreKey::kFollowedOrder));
}

// Within its two minutes the pop-up comes back on the payment screen of that machine, with the
// time left, asks at once and then on the follow-up's own five-second beat, and times out when
// the two minutes of the purchase are over, not two minutes after the restart.
TEST(FollowUpResumed, WithinItsTwoMinutesThePopUpComesBackForTheTimeLeft) {
  struct Case {
    double killedAfter;
    double restartedAfter;
    int shownFirst;
  };
  const Case cases[] = {
      {3, 10.4, 110},
      {3, 3.2, 117},
      {100, 119.5, 1},
      // The device's clock was set back meanwhile: the whole follow-up rather than none.
      {3, -30, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restartedAfter);
    Restart restart(KilledDuringFollowUp(c.killedAfter), c.restartedAfter);
    ClientHarness& client = restart.Client();
    EXPECT_EQ(fakes::ShownScreen(client), Screen::Payment);
    EXPECT_TRUE(client.Visible(kTimerPopUp));
    EXPECT_TRUE(client.Visible(kLoading));
    EXPECT_EQ(client.Text("PaymentScreen/VodomatNumber"), "Водомат №12");
    EXPECT_EQ(client.Text(kLitres), "5");
    EXPECT_EQ(client.Text(kSum), "17.50");
    EXPECT_EQ(client.Text(kStatus),
              std::string(kWaitText) + std::to_string(c.shownFirst) + " с.\nСтатус: " + kAccepted);
    EXPECT_EQ(restart.OrderRequests(), 1u) << "asked at once";

    // Nothing changes at the machine: the time-out comes when the purchase's two minutes end.
    if (c.shownFirst > 2) {
      client.RunFor(c.shownFirst - 1.5);
      EXPECT_FALSE(client.Visible(kError));
    }
    ASSERT_TRUE(client.RunUntil([&] { return client.Visible(kError); }, 2.5));
    EXPECT_EQ(client.Text(kStatus), kTimeOutText);
    // At once, then whenever the count left is a multiple of five, 0 included.
    EXPECT_EQ(restart.OrderRequests(), 2u + static_cast<std::size_t>((c.shownFirst - 1) / 5));
    EXPECT_FALSE(restart.Kept());
    client.RunFor(5.2);
    EXPECT_FALSE(client.Visible(kTimerPopUp));
    EXPECT_EQ(restart.Purchases(), 0u) << "never bought again";
  }
}

TEST(FollowUpResumed, AResumedFollowUpReachesSuccessAndGoesHome) {
  Restart restart(KilledDuringFollowUp(4), 20);
  ClientHarness& client = restart.Client();
  ASSERT_TRUE(client.Visible(kTimerPopUp));
  restart.service.orderStatus = kSent;
  ASSERT_TRUE(client.RunUntil([&] { return client.Text(kStatus) == kSuccessText; }, 6));
  EXPECT_TRUE(client.Visible(kDone));
  EXPECT_FALSE(restart.Kept());
  client.RunFor(5.2);
  EXPECT_EQ(fakes::ShownScreen(client), Screen::Home);
  EXPECT_EQ(restart.Purchases(), 0u);
  // A new start after the end shown follows nothing.
  Restart again(client.fakes.store.DurableValues(), 60);
  EXPECT_EQ(fakes::ShownScreen(again.Client()), Screen::Home);
  EXPECT_EQ(again.OrderRequests(), 0u);
}

// After the two minutes the order has ended one way or another: one question, and its end is
// told in the pop-up, whatever the answer.
TEST(FollowUpResumed, AfterItsTwoMinutesTheOrderIsAskedOnceAndItsEndShown) {
  struct Case {
    const char* name;
    HttpResponse reply;
    std::string told;
    bool doneMark;
    bool errorMark;
    int screenAfter;
  };
  const Case cases[] = {
      {"done", FakeHttp::Ok(OrderReply(kDoneStatus)), kSuccessText, true, false, Screen::Home},
      {"sent", FakeHttp::Ok(OrderReply(kSent)), kSuccessText, true, false, Screen::Home},
      {"cancelled", FakeHttp::Ok(OrderReply(kCancelled)), kCancelledText, false, false,
       Screen::Payment},
      {"still accepted", FakeHttp::Ok(OrderReply(kAccepted)), kTimeOutText, false, true,
       Screen::Payment},
      {"a reply that does not decode", FakeHttp::Ok("{\"order\":"), kTimeOutText, false, true,
       Screen::Payment},
      {"refused", FakeHttp::Status(404, R"({"message":"Нет такого заказа"})"), kTimeOutText, false,
       true, Screen::Payment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = fakes::Unstarted();
    Values left = KilledDuringFollowUp(6);
    for (const auto& [key, value] : left) client->fakes.store.SetString(key, value);
    client->fakes.store.Flush();
    client->fakes.wallClock.SetNowUnixMillis(kBoughtAtMillis + 125'000);
    client->fakes.http.SetHandler([&c](const HttpRequest& request) {
      if (request.url == kOrderUrl) return c.reply;
      if (request.url.rfind(kPricePrefix, 0) == 0) return FakeHttp::Ok("3.5");
      if (request.url == kService + "/api/v1/user") return FakeHttp::Ok(kSession);
      return FakeHttp::Ok("{}");
    });
    client->scene->Start();
    ASSERT_TRUE(client->RunUntil([&] { return client->Text(kStatus) == c.told; }, 2));
    EXPECT_EQ(fakes::ShownScreen(*client), Screen::Payment);
    EXPECT_TRUE(client->Visible(kTimerPopUp));
    EXPECT_EQ(client->Visible(kDone), c.doneMark);
    EXPECT_EQ(client->Visible(kError), c.errorMark);
    EXPECT_FALSE(client->Visible(kLoading));
    EXPECT_FALSE(client->fakes.store.Durable(StoreKey::kFollowedOrder)) << "told, so forgotten";
    client->RunFor(5.2);
    EXPECT_FALSE(client->Visible(kTimerPopUp));
    EXPECT_EQ(fakes::ShownScreen(*client), c.screenAfter);
    client->RunFor(30);
    EXPECT_EQ(client->fakes.http.SentTo(kOrderUrl).size(), 1u) << "asked once";
    EXPECT_EQ(client->fakes.http.SentTo(kBuyUrl).size(), 0u) << "never bought again";
  }
}

TEST(FollowUpResumed, TheQuestionAfterTheTwoMinutesSaysWhatItIsDoingInEitherLanguage) {
  struct Case {
    const char* language;
    const char* asking;
  };
  const Case cases[] = {
      {"Russian", "Узнаём, чем закончился заказ №77…"},
      {"English", "Finding out how order №77 ended…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    auto client = fakes::Unstarted({}, c.language);
    for (const auto& [key, value] : KilledDuringFollowUp(6))
      client->fakes.store.SetString(key, value);
    client->fakes.store.Flush();
    client->fakes.wallClock.SetNowUnixMillis(kBoughtAtMillis + 200'000);
    client->fakes.http.HoldAll(true);
    client->scene->Start();
    client->Frames(3);
    EXPECT_TRUE(client->Visible(kTimerPopUp));
    EXPECT_TRUE(client->Visible(kLoading));
    EXPECT_EQ(client->Text(kStatus), c.asking);
  }
}

TEST(FollowUpResumed, SigningOutForgetsTheOrderAndStopsItsFollowUp) {
  struct Case {
    const char* name;
    bool byLogout;  // otherwise the service refuses the session
  };
  const Case cases[] = {{"the customer logs out", true}, {"the session is refused", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart restart(KilledDuringFollowUp(3), 10);
    ClientHarness& client = restart.Client();
    ASSERT_TRUE(client.Visible(kTimerPopUp));
    if (c.byLogout) {
      UserProfileScreen* profile = client.Get<UserProfileScreen>("ProfileScreen");
      ASSERT_NE(profile, nullptr);
      Spawn(profile->Logout());
    } else {
      restart.orderReply = FakeHttp::Status(403, "{}");
    }
    ASSERT_TRUE(
        client.RunUntil([&] { return fakes::ShownScreen(client) == Screen::PhoneEntry; }, 6));
    EXPECT_FALSE(client.fakes.store.Durable(StoreKey::kFollowedOrder));
    client.RunFor(2);
    const std::size_t asked = restart.OrderRequests();
    client.RunFor(30);
    EXPECT_EQ(restart.OrderRequests(), asked) << "nobody asks about it any more";
    EXPECT_FALSE(client.Visible(kError));
    EXPECT_FALSE(client.Visible(kDone));

    Restart again(client.fakes.store.DurableValues(), 20);
    EXPECT_EQ(fakes::ShownScreen(again.Client()), Screen::PhoneEntry);
    EXPECT_FALSE(again.Client().Visible(kTimerPopUp));
    EXPECT_EQ(again.OrderRequests(), 0u);
  }
}

// A kept order is read back whole or not at all: anything that cannot be followed is dropped
// with a log line, and the client starts as if there were none.
TEST(FollowUpResumed, AKeptOrderThatDoesNotDecodeIsDroppedWithALogLine) {
  struct Case {
    const char* name;
    std::string stored;
    const char* logged;
  };
  const std::string machine = ToJson(Machine());
  const Case cases[] = {
      {"not JSON", "{\"orderId\":77,", "cannot be read"},
      {"a value of the wrong type", R"({"orderId":"77"})", "cannot be read"},
      {"no order", R"({"orderId":0,"machine":)" + machine + R"(,"startedAt":1780000000})",
       "names no order or machine"},
      {"no machine", R"({"orderId":77,"startedAt":1780000000})", "names no order or machine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values values{{StoreKey::kUserInfo, kSession}, {StoreKey::kFollowedOrder, c.stored}};
    Restart restart(values, 10);
    ClientHarness& client = restart.Client();
    EXPECT_TRUE(client.fakes.log.Contains(c.logged));
    EXPECT_FALSE(client.fakes.store.Durable(StoreKey::kFollowedOrder));
    EXPECT_EQ(fakes::ShownScreen(client), Screen::Home);
    EXPECT_FALSE(client.Visible(kTimerPopUp));
    client.RunFor(10);
    EXPECT_EQ(restart.OrderRequests(), 0u);
  }
}

TEST(FollowUpResumed, AKeptOrderWithoutASessionIsForgotten) {
  Values left = KilledDuringFollowUp(3);
  left.erase(StoreKey::kUserInfo);
  Restart restart(left, 10);
  EXPECT_EQ(fakes::ShownScreen(restart.Client()), Screen::PhoneEntry);
  EXPECT_FALSE(restart.Kept());
  restart.Client().RunFor(10);
  EXPECT_EQ(restart.OrderRequests(), 0u);
}

// The client coming back to the front looks again, but a follow-up already running is not
// started a second time.
TEST(FollowUpResumed, ComingBackToTheFrontTakesUpAKeptOrderOnlyWhenNoneIsFollowed) {
  Restart restart(KilledDuringFollowUp(3), 10);
  ClientHarness& client = restart.Client();
  ASSERT_TRUE(client.Visible(kTimerPopUp));
  client.RunFor(1);
  client.fakes.app.ReturnToFront();
  client.RunFor(7);
  EXPECT_EQ(restart.OrderRequests(), 2u) << "at once, then at 105 s; no second follow-up";

  // Signed in on home with nothing followed, an order appears in the store (a follow-up that
  // ended without its end being told leaves it so): the next return to the front takes it up.
  Restart idle({{StoreKey::kUserInfo, kSession}}, 10);
  ClientHarness& home = idle.Client();
  EXPECT_EQ(fakes::ShownScreen(home), Screen::Home);
  home.fakes.store.SetString(StoreKey::kFollowedOrder,
                             client.fakes.store.Durable(StoreKey::kFollowedOrder).value_or(""));
  home.RunFor(2);
  EXPECT_FALSE(home.Visible(kTimerPopUp)) << "only a start or a return looks";
  home.fakes.app.ReturnToFront();
  home.Frames(3);
  EXPECT_EQ(fakes::ShownScreen(home), Screen::Payment);
  EXPECT_TRUE(home.Visible(kTimerPopUp));
  EXPECT_EQ(idle.OrderRequests(), 1u);
}

TEST(FollowUpSecondsLeft, CountsWholeSecondsOfTheTwoMinutesByTheWallClock) {
  struct Case {
    double elapsed;
    int left;
  };
  const Case cases[] = {{0, 120},    {0.9, 120}, {1, 119},  {59.5, 61},
                        {119.99, 1}, {120, 0},   {5000, 0}, {-3, 120}};
  for (const Case& c : cases) {
    FollowedOrder order;
    order.startedAt = 1000;
    EXPECT_EQ(FollowUpSecondsLeft(order, 1000 + c.elapsed, 120), c.left) << c.elapsed;
  }
}

}  // namespace
}  // namespace rorizar::purchase_test
