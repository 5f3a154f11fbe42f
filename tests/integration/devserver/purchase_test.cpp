/*
 * Buys water from a running development server over HTTP and checks what the customer sees next:
 * the order's status texts, the points balance, the history and the refusals. The tests sign in,
 * pick a machine in Perm whose broken flag has been cleared, and post a purchase. Where the
 * outcome matters, they follow the order to its last status before reading the balance, because
 * points earned by card are credited only when the order is done. Orders and points live in the
 * server, so the order of calls within a test counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

class PurchaseTest : public DevServerTest {
 protected:
  // Orders for 7 litres are accepted and then refused by the machine. A test that expects its
  // order to be done must therefore buy some other volume.
  std::vector<std::string> ServerArgs() const override { return {"--refuse-volume", "7"}; }

  // A machine of Perm that is known to work, whatever the seed marks as broken.
  Rorizar WorkingMachine(const std::string& token, int index = 0) {
    for (const auto& machine : AllMachines(token)) {
      // The && chain stops early for machines elsewhere, so index is lowered only by machines in
      // Perm. With index 1 the first one compares 1 and leaves 0, and the second one matches.
      if (machine.region && machine.region->tid == 5 && index-- == 0) {
        SetBroken(machine, false);
        return machine;
      }
    }
    // A function that returns a value cannot use ASSERT macros, so the failure is recorded and the
    // test goes on with an empty machine, whose missing id Purchase turns into 0.
    ADD_FAILURE() << "no machine in Perm";
    return {};
  }

  void SetBroken(const Rorizar& machine, bool broken) {
    const auto reply = Http().PostJson("/admin/vodomats/broken",
                                       "{\"id\":\"" + machine.id.value_or("") +
                                           "\",\"broken\":" + (broken ? "true" : "false") + "}");
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but keeps
    // running.
    ASSERT_EQ(reply.status, 200) << reply.body;
  }

  Reply Buy(const std::string& token, const Water& water) {
    return Http().PostJson("/api/v1/buy", ToJson(water), {TokenHeader(token)});
  }

  // The machine's id is text and the order wants a number: a missing id becomes 0, and an id that
  // does not start with a number makes std::stoi throw. A card of nullopt means no card, which is
  // kept apart from an empty string; the refusal test sends both.
  static Water Purchase(const Rorizar& machine, int volume, bool useBonus,
                        std::optional<std::string> card) {
    Water water;
    water.volume = volume;
    water.idVodomat = std::stoi(machine.id.value_or("0"));
    water.useBonus = useBonus;
    water.cardBindingId = std::move(card);
    return water;
  }

  // Returns the order from an accepted purchase, or an empty Order after recording a failure, so
  // callers need no check of their own. "принята" is the status an order has right after it is
  // accepted.
  Order Accepted(const Reply& reply) {
    EXPECT_EQ(reply.status, 200) << reply.body;
    if (reply.status != 200) return {};
    const auto order = FromJson<BuyResp>(reply.body).order.value_or(Order{});
    EXPECT_TRUE(Contains(order.waterStatus.value_or(""), "принята")) << reply.body;
    return order;
  }

  std::vector<Order> History(const std::string& token) {
    const auto reply = Http().Get("/api/v1/orders", {"token: " + token});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return FromJson<Orders>(reply.body).orders;
  }

  // Earns points with one large card purchase; the balance afterwards.
  float EarnPoints(const std::string& token, const Rorizar& machine, const std::string& card) {
    const auto order = Accepted(Buy(token, Purchase(machine, 100, false, card)));
    // Waiting for "выполнил" (done) is what makes the balance below include the new points; read
    // right after the purchase, it would still lack them.
    const auto seen = FollowOrder(token, order.id, "выполнил");
    EXPECT_TRUE(Contains(seen.back(), "выполнил"));
    return CurrentUser(token).pointsCount;
  }
};

TEST_F(PurchaseTest, CardPurchaseRunsToDoneAndEarnsPoints) {
  const auto token = SignIn();
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  // Taken before the purchase, so that the order's creation time can be held between this moment
  // and the end of the test.
  const auto before = std::time(nullptr);

  const auto order = Accepted(Buy(token, Purchase(machine, 5, false, card)));
  EXPECT_GT(order.id, 0);
  EXPECT_FLOAT_EQ(order.amount, 5 * machine.waterCost);
  EXPECT_FLOAT_EQ(order.volume, 5);
  EXPECT_FALSE(order.useBonus);
  EXPECT_FLOAT_EQ(order.bonusCount, 0);
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, 0) << "points come once the water is poured";

  const auto seen = FollowOrder(token, order.id, "выполнил");
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(Contains(seen.back(), "выполнил")) << seen.back();
  // The states only move forward: accepted, sent to the machine, done.
  const std::vector<std::string> stages = {"принята", "отправлена", "выполнил"};
  // The index only grows, so a status may repeat or a stage may be missed, but none may come back.
  // Seeing "принята", "выполнил", "принята" moves it to 0, then 2, then 3, which is past the end
  // and fails.
  std::size_t stage = 0;
  for (const auto& status : seen) {
    while (stage < stages.size() && !Contains(status, stages[stage])) ++stage;
    EXPECT_LT(stage, stages.size()) << "unexpected or backward status " << status;
  }
  // Five per cent back, kept to the kopeck.
  EXPECT_NEAR(CurrentUser(token).pointsCount, 0.05 * order.amount, 0.005 + 1e-6);

  const auto history = History(token);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].id, order.id);
  EXPECT_TRUE(Contains(history[0].waterStatus.value_or(""), "выполнил"));
  // The creation time arrives as text holding seconds since the epoch, the same unit as std::time.
  // A missing one becomes 0 and fails the next check.
  const auto created = std::stoll(history[0].created.value_or("0"));
  EXPECT_GE(created, before);
  EXPECT_LE(created, std::time(nullptr));
}

TEST_F(PurchaseTest, RefusedOrderEndsCancelledAndGivesThePointsBack) {
  const auto token = SignIn();
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  const float points = EarnPoints(token, machine, card);
  ASSERT_GT(points, 0);

  // The machines refuse 7 litres: the points spent on it must come back.
  const auto order = Accepted(Buy(token, Purchase(machine, 7, true, card)));
  EXPECT_TRUE(order.useBonus);
  // Points pay first, up to the whole price. The 5% earned on 100 litres is worth about 5 litres,
  // less than the 7 ordered, so the minimum is the entire balance.
  EXPECT_FLOAT_EQ(order.bonusCount, std::min(points, 7 * machine.waterCost));
  const auto seen = FollowOrder(token, order.id, "отменен");
  EXPECT_TRUE(Contains(seen.back(), "отменен")) << seen.back();
  for (const auto& status : seen) EXPECT_FALSE(Contains(status, "выполнил")) << status;
  // Equality checks two things at once: the spent points are all returned, and the cancelled order
  // earns none.
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, points);
}

TEST_F(PurchaseTest, BrokenMachineCancelsTheOrder) {
  const auto token = SignIn();
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  // Must come after WorkingMachine, which clears this same flag. The order is still accepted
  // below; the fault shows only in its later status.
  SetBroken(machine, true);
  const auto order = Accepted(Buy(token, Purchase(machine, 5, false, card)));
  const auto seen = FollowOrder(token, order.id, "отменен");
  EXPECT_TRUE(Contains(seen.back(), "отменен")) << seen.back();
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, 0) << "a cancelled order earns nothing";
}

TEST_F(PurchaseTest, PointsAlonePayForAPurchase) {
  const auto token = SignIn();
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  const float points = EarnPoints(token, machine, card);

  const auto order = Accepted(Buy(token, Purchase(machine, 1, true, std::nullopt)));
  EXPECT_TRUE(order.useBonus);
  EXPECT_FLOAT_EQ(order.bonusCount, machine.waterCost);
  EXPECT_TRUE(Contains(order.payStatus.value_or(""), "баллами")) << order.payStatus.value_or("");
  // Spent points leave the balance as soon as the order is accepted, unlike earned ones, which
  // wait until it is done.
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, points - machine.waterCost);
  const auto seen = FollowOrder(token, order.id, "выполнил");
  EXPECT_TRUE(Contains(seen.back(), "выполнил"));
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, points - machine.waterCost)
      << "a purchase paid with points earns none";
}

TEST_F(PurchaseTest, PurchaseThatCannotBePaidIsRefusedAndCreatesNothing) {
  const auto token = SignIn();
  // The buyer has neither card nor points. The only card in this test belongs to this second
  // customer.
  const auto other = SignIn("79007654321");
  const auto othersCard = BindCard(other);
  const auto machine = WorkingMachine(token);
  // This request is wrong twice, with a foreign card and an unknown machine. The 404 expected for
  // it means the machine's answer wins over the payment's 402.
  Water unknownMachine = Purchase(machine, 5, false, othersCard);
  unknownMachine.idVodomat = 999999;

  struct Case {
    const char* name;
    Water water;
    long status;
  };
  const std::vector<Case> cases = {
      {"no card, no points", Purchase(machine, 5, false, std::nullopt), 402},
      {"empty card, no points", Purchase(machine, 5, false, ""), 402},
      {"points chosen but none held", Purchase(machine, 5, true, std::nullopt), 402},
      {"another customer's card", Purchase(machine, 5, false, othersCard), 402},
      {"unknown card", Purchase(machine, 5, false, "0123456789abcdef"), 402},
      {"unknown machine", unknownMachine, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = Buy(token, c.water);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_TRUE(Contains(reply.body, "\"error\"")) << reply.body;
  }
  // Checked once after all the cases, so an order left behind by any of them shows up here.
  EXPECT_TRUE(History(token).empty());
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, 0);
}

TEST_F(PurchaseTest, ConcurrentPurchasesNeverSpendMorePointsThanHeld) {
  const auto token = SignIn();
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  // 100 litres earn five litres' worth of points: enough for one purchase of 3 litres, not two.
  const float points = EarnPoints(token, machine, card);
  const float cost = 3 * machine.waterCost;
  // These two checks guard the premise of the test: a balance worth 5 litres covers one purchase
  // of 3 but not two, which need 6. Without them a changed rate could make the counts below
  // meaningless.
  ASSERT_GE(points, cost);
  ASSERT_LT(points, 2 * cost);

  std::atomic<int> accepted = 0, refused = 0;
  std::vector<std::thread> buyers;
  const auto body = ToJson(Purchase(machine, 3, true, std::nullopt));
  for (int i = 0; i < 8; ++i) {
    // The threads borrow the body, the token and the counters by reference, so they must all be
    // joined before the test returns. The counters are atomic because eight threads raise them.
    buyers.emplace_back([&] {
      const auto reply = Http().PostJson("/api/v1/buy", body, {TokenHeader(token)});
      if (reply.status == 200) ++accepted;
      if (reply.status == 402) ++refused;
    });
  }
  for (auto& buyer : buyers) buyer.join();
  // One and seven make up all eight buyers, so a reply with any other status leaves a count short.
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(refused, 7);
  EXPECT_FLOAT_EQ(CurrentUser(token).pointsCount, points - cost);
}

TEST_F(PurchaseTest, OrdersAreSeenOnlyByTheirCustomer) {
  const auto token = SignIn();
  const auto other = SignIn("79007654321");
  const auto card = BindCard(token);
  const auto machine = WorkingMachine(token);
  const auto first = Accepted(Buy(token, Purchase(machine, 5, false, card)));
  const auto second = Accepted(Buy(token, Purchase(machine, 10, false, card)));

  const auto history = History(token);
  ASSERT_EQ(history.size(), 2u);
  // Oldest first: the client scrolls the history to its end, where the latest order must be.
  EXPECT_EQ(history[0].id, first.id) << "oldest first";
  EXPECT_EQ(history[1].id, second.id);
  EXPECT_TRUE(History(other).empty());
  // Someone else's order is not found; 403 would sign that customer out of the client.
  EXPECT_EQ(Http().Get("/api/v1/order/" + std::to_string(first.id), {"token: " + other}).status,
            404);
  // An order number that does not exist gets the same status as someone else's order, so the
  // status does not tell the two apart.
  EXPECT_EQ(Http().Get("/api/v1/order/999999", {"token: " + token}).status, 404);
}

}  // namespace
}  // namespace rorizar::devserver_test
