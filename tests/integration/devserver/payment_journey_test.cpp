// The purchase from the payment screen on, over the real HTTP stack against the development
// backend: the way in is the manager's entry for a machine, as the addresses list and the map
// call it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/record_defaults_guard.hpp"
#include "tests/integration/backend/real_client.hpp"

namespace rorizar::devserver_test {
namespace {

using backend_integration::RealClient;

// The helpers talk to the service through the fixture's own HTTP client, apart from the
// application under test, so the order history can be checked against what the application shows.
class PaymentJourney : public DevServerTest {
 protected:
  // Picks the first machine of region 5 and clears its broken flag through the admin path, so a
  // purchase is not refused on that account. If there is none, the test is marked as failed and an
  // empty machine is returned.
  Rorizar WorkingMachine(const std::string& token) {
    for (const auto& machine : AllMachines(token)) {
      if (machine.region && machine.region->tid == 5) {
        // HttpClient adds the Admin-Token header to /admin/ paths by itself, so none is passed
        // here.
        const auto reply =
            Http().PostJson("/admin/vodomats/broken",
                            "{\"id\":\"" + machine.id.value_or("") + "\",\"broken\":false}");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return machine;
      }
    }
    ADD_FAILURE() << "no machine in Perm";
    return {};
  }

  std::vector<Order> History(const std::string& token) {
    const auto reply = Http().Get("/api/v1/orders", {"token: " + token});
    // A check that does not stop the function, because the fatal ASSERT forms work only in
    // functions returning void.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return FromJson<Orders>(reply.body).orders;
  }

  // A client signed in as the customer of `token`, on the payment screen of `machine` once its
  // price has arrived.
  static void OpenPayment(RealClient& client, const std::string& token, const User& customer,
                          const Rorizar& machine) {
    // The session is written straight into the manager's state, in place of the sign-in screens,
    // and has to be there before the payment screen opens.
    client.Manager().State().userInfo.access_token = token;
    client.Manager().State().userInfo.user = customer;
    client.Manager().PaymentScreen(machine);
    // The price request appearing in the client's log is the signal to go on; one more frame then
    // lets the screen take up the result.
    ASSERT_TRUE(client.RunUntil([&] { return client.fakes.log.Contains("/api/v1/water/price"); }));
    client.Frame();
  }

  // As a fixture member it is built before each test body and destroyed after it, so its effect
  // spans the whole test.
  fakes::RecordDefaultsGuard reset;
};

TEST_F(PaymentJourney, ACardPurchaseIsFollowedToSuccessLandsHomeAndIsInTheHistory) {
  const std::string token = SignIn();
  // The card is bound before the customer is fetched, so the copy handed to the client already
  // lists it.
  ASSERT_FALSE(BindCard(token).empty());
  const Rorizar machine = WorkingMachine(token);
  RealClient client(Server().Base());
  const User customer = FetchUser(Http(), token);
  ASSERT_EQ(customer.cards.value_or(std::vector<Card>{}).size(), 1u);
  OpenPayment(client, token, customer, machine);

  ASSERT_TRUE(client.Tap("PaymentScreen/Presets/Litres5"));
  ASSERT_TRUE(client.Tap("PaymentScreen/Buy"));
  ASSERT_TRUE(client.RunUntil([&] {
    return client.Visible("PaymentScreen/TimerPopUp/Panel/Done");
  })) << "the follow-up did not reach success";
  Label* status =
      client.scene->Find("PaymentScreen/TimerPopUp/Panel/Status")->GetComponent<Label>();
  // rfind with position 0 tests for a prefix, so the amount that follows in the text is left open.
  EXPECT_EQ(status->text.rfind("Баланс водомата пополнен на ", 0), 0u) << status->text;
  // Nothing is tapped between success and this wait: the client has to return to the home screen
  // by itself.
  ASSERT_TRUE(client.RunUntil([&] { return client.Manager().activeScreenIndex == Screen::Home; }));
  EXPECT_FALSE(client.Manager().State().noInternet);

  ASSERT_TRUE(client.Tap("HomeScreen/HistoryButton"));
  auto* list = client.scene->Find("HomeScreen/HistoryPanel/List")->GetComponent<RecyclingList>();
  // The list fills only after its request completes, so the test waits for a first entry before
  // comparing the count.
  ASSERT_TRUE(client.RunUntil([&] { return list->totalCount > 0; }));
  EXPECT_EQ(list->totalCount, 1);

  // Read from the service itself: a purchase sent twice would show here as two orders, whatever
  // the client's list says.
  const std::vector<Order> orders = History(token);
  ASSERT_EQ(orders.size(), 1u) << "one purchase, one order";
  EXPECT_EQ(orders[0].volume, 5);
  EXPECT_EQ(orders[0].payStatus, "Оплачен картой") << "charged once, to the card";
  // The client left at "sent"; the machine finishes the order on its own.
  const auto seen = FollowOrder(token, orders[0].id, "выполнил");
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().find("выполнил"), std::string::npos) << seen.back();
}

TEST_F(PaymentJourney, ARefusedPurchaseSaysWhyAndLeavesNoOrder) {
  const std::string token = SignIn();
  const Rorizar machine = WorkingMachine(token);
  RealClient client(Server().Base());
  // Left non-const because the points are changed below, in this copy only; the service's record
  // stays as it was.
  User customer = FetchUser(Http(), token);
  // The client believes in points the service does not hold; the service refuses.
  customer.pointsCount = 1000;
  OpenPayment(client, token, customer, machine);

  ASSERT_TRUE(client.Tap("PaymentScreen/Bonus/Switch"));
  ASSERT_TRUE(client.Tap("PaymentScreen/Presets/Litres5"));
  ASSERT_TRUE(client.Tap("PaymentScreen/Buy"));
  // The refusal arrives as a pop-up carrying the service's reason. The checks after it rule out
  // the other outcomes: the no-network view, the follow-up timer and an order in the history.
  ASSERT_TRUE(client.RunUntil([&] { return client.Visible("PopUp"); }));
  EXPECT_EQ(client.scene->Find("PopUp/Message")->GetComponent<Label>()->text,
            "Недостаточно бонусных баллов для оплаты");
  EXPECT_FALSE(client.Visible("NoInternet"));
  EXPECT_FALSE(client.Manager().State().noInternet);
  EXPECT_FALSE(client.Visible("PaymentScreen/TimerPopUp"));
  EXPECT_TRUE(History(token).empty());
}

}  // namespace
}  // namespace rorizar::devserver_test
