/*
 * Drives the home screen and its order history panel through a whole client on a fake network,
 * store, clock and background. The loading tests follow one chain, user, machines, promotions and
 * then pictures, and check what is requested, shown and stored when a step is slow, damaged or
 * refused. The history tests open the panel, and several then write orders straight into the
 * manager's state and refill a row with ScrollCellIndex. Stored values and reply bodies have to be
 * in place before the step that reads them, and Restart gives each case of a loop a fresh client.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "home/home_screen.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "tests/unit/home/home_fixture.hpp"

namespace rorizar::home_test {
namespace {

constexpr const char* kPoints = "HomeScreen/Balance/PointsCount";

using HomeLoading = ClientTest;

TEST_F(HomeLoading, RefreshesUserMachinesAndPromotionsInOrderThenPrefetchesEveryPicture) {
  // 2020-09-13 12:26:40 UTC on a device five hours ahead.
  client->fakes.wallClock.SetNowUnixSeconds(1600000000);
  // The offset has to be set before the start, because the loading stamps savedTime from this
  // clock.
  client->fakes.wallClock.SetUtcOffsetSeconds(5 * 3600);
  StartSignedIn();
  client->RunFor(1);

  // The whole list is compared, so an extra, repeated or reordered request fails. Article pictures
  // come before banner pictures, each in the order of its list.
  EXPECT_EQ(SentUrls(client->fakes.http),
            (std::vector<std::string>{kUserUrl, kMachinesUrl, kStocksUrl, kPictures + "a/A.png",
                                      kPictures + "a/B.png", kPictures + "a/C.png",
                                      kPictures + "b/X.png", kPictures + "b/Y.png"}));
  EXPECT_EQ(client->Text(kPoints), "12.5");

  AppManager& manager = Manager(*client);
  // 3, 1, 2 is deliberately unsorted: the catalogue has to keep the order of the reply.
  EXPECT_EQ(*fakes::Catalogue(*client).All(), Machines({3, 1, 2}));
  // The list and its time survive a restart: both were flushed.
  EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(Machines({3, 1, 2})));
  // The stored time is local: 12:26:40 UTC plus five hours is 17:26:40.
  EXPECT_EQ(client->fakes.store.Durable("savedTime"), "13.09.2020 17:26:40");
  // Only start-up reads the saved time into the manager.
  EXPECT_EQ(manager.State().savedTime, (DateTime{1992, 4, 29}));
  // The home screen keeps the articles in the order received.
  EXPECT_EQ(manager.State().stocks, Promotions({"A", "B", "C"}, {"X", "Y"}));
  for (const char* picture : {"a/A.png", "a/B.png", "a/C.png", "b/X.png", "b/Y.png"}) {
    EXPECT_NE(Web(*client).cachedImages.Find(kPictures + picture), nullptr) << picture;
  }
  EXPECT_FALSE(manager.State().noInternet);
}

TEST_F(HomeLoading, EachStepWaitsForTheLastAndTheSavedListStandsInMeanwhile) {
  client->fakes.store.SetString("allVodomats", ToJson(Machines({7})));
  // With the replies held, a step ends only when the test releases its answer, so the requests
  // sent so far show how far the chain has come.
  client->fakes.http.HoldAll(true);
  StartSignedIn();
  const MachineCatalogue& catalogue = fakes::Catalogue(*client);
  client->Frames(3);
  EXPECT_EQ(SentUrls(client->fakes.http), std::vector<std::string>{kUserUrl});

  ASSERT_TRUE(client->fakes.http.ReleaseFirst(kUserUrl));
  client->Frames(2);
  EXPECT_EQ(SentUrls(client->fakes.http), (std::vector<std::string>{kUserUrl, kMachinesUrl}));
  // The machines have been asked for but not answered, so the catalogue still gives machine 7 from
  // the store.
  EXPECT_EQ(*catalogue.All(), Machines({7}));

  ASSERT_TRUE(client->fakes.http.ReleaseFirst(kMachinesUrl));
  client->Frames(2);
  EXPECT_EQ(*catalogue.All(), Machines({3, 1, 2}));
  EXPECT_EQ(SentCount(kStocksUrl), 1u);
}

// The fresh list is decoded and written out off the UI thread: until that is done the saved list
// stands, nothing is stored, and a sign-out meanwhile leaves the cleared store clear.
TEST_F(HomeLoading, TheFreshListReplacesTheSavedOneOnlyOnceDecodedAndNotAfterASignOut) {
  for (const bool signedOutMeanwhile : {false, true}) {
    SCOPED_TRACE(signedOutMeanwhile ? "signed out meanwhile" : "signed in");
    // Each pass needs a client of its own, as the signed-out pass leaves the store cleared and
    // another screen showing.
    Restart();
    client->fakes.store.SetString("allVodomats", ToJson(Machines({7})));
    client->fakes.http.HoldAll(true);
    StartSignedIn();
    AppManager& manager = Manager(*client);
    ASSERT_TRUE(client->fakes.http.ReleaseFirst(kUserUrl));
    client->Frames(2);
    ASSERT_EQ(*fakes::Catalogue(*client).All(), Machines({7}));
    // Held only now, with the user step done, so that the one job waiting below is the work on the
    // machines reply.
    client->fakes.background.Hold(true);
    ASSERT_TRUE(client->fakes.http.ReleaseFirst(kMachinesUrl));
    client->Frames(2);
    EXPECT_EQ(client->fakes.background.Waiting(), 1u);
    EXPECT_EQ(*fakes::Catalogue(*client).All(), Machines({7}));
    // Checked while the job waits: storing the list before it is decoded would fail here.
    EXPECT_NE(client->fakes.store.GetString("allVodomats"), ToJson(Machines({3, 1, 2})));
    if (signedOutMeanwhile) {
      // As a refused token signs out: the store is cleared first.
      client->fakes.store.DeleteAll();
      // Flushing makes the durable copy empty too, so anything found there later was written after
      // the sign-out.
      client->fakes.store.Flush();
      manager.SignOutExpired("Сессия истекла");
    }
    // Lets the held job finish. In the signed-out pass its result has to be dropped: nothing is
    // stored and the chain does not go on to the promotions.
    client->fakes.background.Hold(false);
    client->Frames(2);
    if (signedOutMeanwhile) {
      // Both copies are checked, since a late write could reach the live store without being
      // flushed.
      EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
      EXPECT_EQ(client->fakes.store.Durable("allVodomats"), std::nullopt);
      EXPECT_EQ(SentCount(kStocksUrl), 0u);
    } else {
      EXPECT_EQ(*fakes::Catalogue(*client).All(), Machines({3, 1, 2}));
      EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(Machines({3, 1, 2})));
      EXPECT_EQ(SentCount(kStocksUrl), 1u);
    }
  }
}

TEST_F(HomeLoading, ADamagedSavedListIsLoggedAndReplacedByTheFreshOne) {
  // JSON cut off in the middle of a value. It must not stop the start-up, and the fresh reply then
  // overwrites it.
  client->fakes.store.SetString("allVodomats", "{\"vodomats\":[{\"map_lat\":");
  StartSignedIn();
  client->RunFor(1);
  EXPECT_EQ(SentCount(kMachinesUrl), 1u);
  EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(Machines({3, 1, 2})));
  EXPECT_EQ(*fakes::Catalogue(*client).All(), Machines({3, 1, 2}));
}

TEST_F(HomeLoading, AReplyThatDoesNotDecodeEndsTheLoadingAtItsStep) {
  // The chain stops at the broken address, so sent ends with brokenUrl and holds no later step.
  struct Case {
    std::string brokenUrl;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {kUserUrl, {kUserUrl}},
      {kMachinesUrl, {kUserUrl, kMachinesUrl}},
      {kStocksUrl, {kUserUrl, kMachinesUrl, kStocksUrl}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brokenUrl);
    Restart();
    // The reply itself succeeds and only its body is not JSON, so the failure comes from decoding
    // and not from the network. The handler looks the body up at each request, so changing it
    // after Restart is in time.
    service.bodies[c.brokenUrl] = "<html>Bad gateway</html>";
    StartSignedIn();
    client->RunFor(1);
    EXPECT_EQ(SentUrls(client->fakes.http), c.sent);
    EXPECT_TRUE(client->fakes.log.Contains("Unhandled failure in a task"));
    // The list and its time belong together: a reply that fails to decode must leave neither
    // behind.
    if (c.brokenUrl == kMachinesUrl) {
      EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
      EXPECT_FALSE(client->fakes.store.HasKey("savedTime"));
    }
    // The stored session has no pointsCount, so the label shows 0 and not the 12.5 of the usual
    // reply.
    if (c.brokenUrl == kUserUrl) {
      EXPECT_EQ(client->Text(kPoints), "0");
    }
    // Puts the usual bodies back for the next case. The assignment keeps the object at its
    // address, which the installed handler still points to.
    service = Service{};
  }
}

TEST_F(HomeLoading, ARefusedTokenEndsTheLoadingWithOneSignOut) {
  for (const std::string& refused : {kUserUrl, kMachinesUrl}) {
    SCOPED_TRACE(refused);
    Restart();
    // Replaces the handler that Restart installed. Every other address answers with success, so
    // the 403 is the only thing that can end the loading.
    client->fakes.http.SetHandler([this, refused](const HttpRequest& request) {
      if (request.url == refused) return FakeHttp::Status(403, R"({"error":"token expired"})");
      return FakeHttp::Ok(service.bodies.count(request.url) ? service.bodies[request.url] : "{}");
    });
    StartSignedIn();
    client->RunFor(1);
    const std::vector<std::string> sent = SentUrls(client->fakes.http);
    ASSERT_FALSE(sent.empty());
    // The refused request is the last one sent, so no later step ran on the refused token.
    EXPECT_EQ(sent.back(), refused);
    EXPECT_EQ(ShownScreens(), std::vector<int>{Screen::PhoneEntry});
    // The sign-out cleared the store, and nothing of the refused reply was written back.
    EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
    EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
    EXPECT_FALSE(client->fakes.store.HasKey("savedTime"));
  }
}

TEST_F(HomeLoading, EveryShowingRefreshesUserAndMachinesButPromotionsOnlyWhileOneListIsEmpty) {
  struct Case {
    const char* name;
    Stocks stocks;
    // Counted over both showings: 1 when the first reply filled both lists, 2 when either list
    // came back empty and is asked for again.
    std::size_t stocksRequests;
  };
  const std::vector<Case> cases = {
      {"both lists", Promotions({"A"}, {"X"}), 1},
      {"no banners", Promotions({"A"}, {}), 2},
      {"no articles", Promotions({}, {"X"}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    service.bodies[kStocksUrl] = ToJson(c.stocks);
    StartSignedIn();
    client->RunFor(1);
    // The first showing sends three requests for data, and the rest are pictures. With both lists
    // that is 5 - 3 = 2.
    const std::size_t picturesAfterFirst = client->fakes.http.SentCount() - 3;
    Manager(*client).SwitchScreen(Screen::Settings);
    client->RunFor(0.5);
    Manager(*client).SwitchScreen(Screen::Home);
    client->RunFor(1);
    EXPECT_EQ(SentCount(kUserUrl), 2u);
    EXPECT_EQ(SentCount(kMachinesUrl), 2u);
    EXPECT_EQ(SentCount(kStocksUrl), c.stocksRequests);
    // The second prefetch finds every picture in the cache.
    EXPECT_EQ(client->fakes.http.SentCount(), 4 + c.stocksRequests + picturesAfterFirst);
  }
}

TEST_F(HomeLoading, WithoutATokenTheHomeScreenWaitsAndFetchesNothing) {
  for (const std::optional<std::string>& token :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    SCOPED_TRACE(token ? "empty token" : "no token");
    Restart();
    StartSignedOut();
    AppManager& manager = Manager(*client);
    // A start without a session lands on phone entry, so the token is set by hand and the home
    // screen opened directly. An empty token has to count as no token.
    manager.State().userInfo.access_token = token;
    manager.SwitchScreen(Screen::Home);
    client->RunFor(5);
    EXPECT_EQ(client->fakes.http.SentCount(), 0u);

    // Still waiting, not given up: the token is all it needed, and it is heard of as every
    // change of the session is.
    manager.State().userInfo.access_token = "late-token";
    manager.State().Changed(SharedRecord::Customer);
    client->Frames(3);
    const auto sent = client->fakes.http.SentTo(kUserUrl);
    // One request after three frames: the wait ends once and does not start the loading again on
    // each frame.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FakeHttp::HeaderExact(sent[0], "token"), "late-token");
  }
}

// The created time is Unix seconds as text and may be missing. Both statuses are fixed, and a test
// that needs others overwrites them on the result.
Order MakeOrder(float amount, bool useBonus, float bonusCount, float volume,
                std::optional<std::string> created) {
  Order order;
  order.amount = amount;
  order.useBonus = useBonus;
  order.bonusCount = bonusCount;
  order.volume = volume;
  order.created = std::move(created);
  order.waterStatus = "Вода выдана";
  order.payStatus = "Оплачен";
  return order;
}

// Amounts count up from 10, so 30 orders run from 10 to 39 and can be told apart. A count of 0
// gives a reply with an empty list.
std::string OrdersReply(int count) {
  Orders orders;
  for (int i = 0; i < count; ++i) orders.orders.push_back(MakeOrder(10.0f + i, false, 0, 5, "0"));
  return ToJson(orders);
}

using HistoryPanel = ClientTest;

TEST_F(HistoryPanel, OpensFetchesTheOrdersAndShowsTheEndOfTheList) {
  service.bodies[kHistoryUrl] = OrdersReply(30);
  StartSignedIn();
  client->RunFor(1);
  // The history is fetched on opening the panel, not as part of the home screen's loading.
  EXPECT_FALSE(client->Visible("HomeScreen/HistoryPanel"));
  EXPECT_EQ(SentCount(kHistoryUrl), 0u);

  client->Tap("HomeScreen/HistoryButton");
  EXPECT_TRUE(client->Visible("HomeScreen/HistoryPanel"));
  client->Frames(2);
  EXPECT_EQ(SentCount(kHistoryUrl), 1u);
  EXPECT_EQ(Manager(*client).State().orders.orders.size(), 30u);
  auto* list = client->Get<RecyclingList>("HomeScreen/HistoryPanel/List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->totalCount, 30);
  // The list opens scrolled to its end, so the last index shown is 29, the last of 30 orders.
  EXPECT_FLOAT_EQ(list->ScrollOffset(), list->MaxScroll());
  ASSERT_FALSE(list->ShownIndices().empty());
  EXPECT_EQ(list->ShownIndices().back(), 29);

  // A second opening fetches again and shows the new, shorter history.
  service.bodies[kHistoryUrl] = OrdersReply(2);
  client->Tap("HomeScreen/HistoryPanel/Close");
  EXPECT_FALSE(client->Visible("HomeScreen/HistoryPanel"));
  client->Tap("HomeScreen/HistoryButton");
  client->Frames(2);
  EXPECT_EQ(SentCount(kHistoryUrl), 2u);
  // The list is the pointer taken at the first opening, so closing must hide the panel and not
  // destroy it.
  EXPECT_EQ(list->totalCount, 2);
}

// An empty history was a bare panel; it says there is no order yet, once the reply is in.
TEST_F(HistoryPanel, AnEmptyHistorySaysNoOrdersYet) {
  const std::pair<const char*, const char*> cases[] = {{"Russian", "Заказов пока нет"},
                                                       {"English", "No orders yet"}};
  for (const auto& [language, said] : cases) {
    SCOPED_TRACE(language);
    // The language is fixed when a client is made, so each one needs a new client.
    Restart(language);
    service.bodies[kHistoryUrl] = OrdersReply(0);
    StartSignedIn();
    client->RunFor(1);
    client->Tap("HomeScreen/HistoryButton");
    client->Frames(2);
    EXPECT_TRUE(client->Visible("HomeScreen/HistoryPanel/NoOrders"));
    EXPECT_EQ(client->Text("HomeScreen/HistoryPanel/NoOrders"), said);
    // Orders since: the next opening lists them and says nothing more.
    service.bodies[kHistoryUrl] = OrdersReply(2);
    client->Tap("HomeScreen/HistoryPanel/Close");
    client->Tap("HomeScreen/HistoryButton");
    client->Frames(2);
    EXPECT_FALSE(client->Visible("HomeScreen/HistoryPanel/NoOrders"));
  }
}

// A customer in a language, signed in, with the history panel open on one order.
class HistoryRows : public ClientTest {
 protected:
  // The first row the panel shows; null (and a failure) when it shows none.
  View* FirstRowShown(const std::string& language) {
    // The service answers with one order just so that a row exists; callers then replace the order
    // and refill the row. The view belongs to the client's scene, so the pointer is dead after the
    // next call, which restarts the client.
    Restart(language);
    service.bodies[kHistoryUrl] = OrdersReply(1);
    StartSignedIn();
    client->RunFor(1);
    client->Tap("HomeScreen/HistoryButton");
    client->Frames(2);
    auto* list = client->Get<RecyclingList>("HomeScreen/HistoryPanel/List");
    if (list == nullptr || list->Rows().empty()) {
      // A function that returns a value cannot use ASSERT_, so the failure is recorded here and
      // the caller stops on the null.
      ADD_FAILURE() << "the history panel shows no row";
      return nullptr;
    }
    return list->Rows().front().Get();
  }
};

TEST_F(HistoryRows, ARowNamesItsUnitsInTheCustomersLanguage) {
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {"Russian", {"5 л.", "30 р. + 20 б."}}, {"English", {"5 L", "30 RUB + 20 pts"}}};
  for (const auto& [language, expected] : cases) {
    SCOPED_TRACE(language);
    View* row = FirstRowShown(language);
    ASSERT_NE(row, nullptr);
    // Replaces the fetched order in the state. ScrollCellIndex(0) then fills the same row from it,
    // with no new request.
    Manager(*client).State().orders.orders = {MakeOrder(30, true, 20, 5, "0")};
    row->GetComponent<CellReceiver>()->ScrollCellIndex(0);
    EXPECT_EQ(row->Find("UserIncome")->GetComponent<Label>()->text, expected.first);
    EXPECT_EQ(row->Find("Price")->GetComponent<Label>()->text, expected.second);
  }
}

// An English session read the service's Russian statuses; the known ones are now in English,
// and a text the client does not know is shown as the service wrote it.
TEST_F(HistoryRows, ARowShowsTheStatusesInTheCustomersLanguage) {
  struct Case {
    const char* language;
    const char* water;
    const char* pay;
    const char* shownWater;
    const char* shownPay;
  };
  const Case cases[] = {
      {"English", "Водомат выполнил заказ", "Оплачен картой и баллами",
       "The machine has completed the order", "Paid by card and points"},
      {"English", "Заказ в обработке", "Оплата возвращена", "Being processed", "Payment refunded"},
      {"English", "Что-то новое", "", "Что-то новое", ""},
      {"Russian", "Водомат выполнил заказ", "Оплачен картой", "Водомат выполнил заказ",
       "Оплачен картой"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.water);
    View* row = FirstRowShown(c.language);
    ASSERT_NE(row, nullptr);
    Order order = MakeOrder(30, false, 0, 5, "0");
    order.waterStatus = c.water;
    order.payStatus = c.pay;
    Manager(*client).State().orders.orders = {order};
    row->GetComponent<CellReceiver>()->ScrollCellIndex(0);
    // Translation happens on the way to the label. The order itself keeps the text the service
    // sent.
    EXPECT_EQ(Manager(*client).State().orders.orders[0].waterStatus, c.water)
        << "the record is kept";
    std::vector<std::string> texts;
    std::vector<Label*> labels;
    // The labels are searched by their text, so the test does not depend on which of them holds a
    // status.
    row->GetComponentsInChildren(labels, true);
    for (Label* label : labels) texts.push_back(label->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.shownWater), texts.end());
    // An empty status is not looked for, because any blank label in the row would match it.
    if (*c.pay != 0) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.shownPay), texts.end());
    }
  }
}

TEST_F(HistoryPanel, ShowingTheHomeScreenAgainClosesThePanel) {
  StartSignedIn();
  client->RunFor(1);
  client->Tap("HomeScreen/HistoryButton");
  client->Frames(2);
  ASSERT_TRUE(client->Visible("HomeScreen/HistoryPanel"));
  Manager(*client).SwitchScreen(Screen::Settings);
  // The test runs no frame between the switches or before the check, so the panel has to be closed
  // by the switch itself.
  Manager(*client).SwitchScreen(Screen::Home);
  EXPECT_FALSE(client->Visible("HomeScreen/HistoryPanel"));
}

TEST_F(HistoryPanel, ARowShowsItsOrderInLocalTime) {
  struct Case {
    const char* name;
    Order order;
    std::int32_t utcOffset;
    const char* time;
    const char* date;
    const char* litres;
    const char* price;
  };
  // 1600000000 is 12:26:40 UTC, which gives 17:26 five hours ahead and 09:26 three hours behind,
  // with the seconds dropped. A created time of -60 is one minute before 1970, so the date falls
  // back to 31/12/1969. Text that is not a number, or no text, leaves both time and date blank.
  // The points part of the price needs both useBonus and a count above zero: 20 points with the
  // bonus off show as "30 р." alone.
  const std::vector<Case> cases = {
      {"bonus spent", MakeOrder(30, true, 20, 5, "0"), 0, "00:00", "01/01/1970", "5 л.",
       "30 р. + 20 б."},
      {"bonus on, none spent", MakeOrder(30, true, 0, 5, "0"), 0, "00:00", "01/01/1970", "5 л.",
       "30 р."},
      {"bonus off", MakeOrder(30, false, 20, 5, "0"), 0, "00:00", "01/01/1970", "5 л.", "30 р."},
      {"fractions, ahead of UTC", MakeOrder(2.5f, true, 0.5f, 0.1f, "1600000000"), 5 * 3600,
       "17:26", "13/09/2020", "0.1 л.", "2.5 р. + 0.5 б."},
      {"behind UTC", MakeOrder(45, false, 0, 19, "1600000000"), -3 * 3600, "09:26", "13/09/2020",
       "19 л.", "45 р."},
      {"before 1970", MakeOrder(1, false, 0, 1, "-60"), 0, "23:59", "31/12/1969", "1 л.", "1 р."},
      {"created not a number", MakeOrder(30, false, 0, 5, "yesterday"), 0, "", "", "5 л.", "30 р."},
      {"created missing", MakeOrder(30, false, 0, 5, std::nullopt), 0, "", "", "5 л.", "30 р."},
  };
  // One order is enough to get a row on the screen; the cases below replace it in the state.
  service.bodies[kHistoryUrl] = OrdersReply(1);
  StartSignedIn();
  client->RunFor(1);
  client->Tap("HomeScreen/HistoryButton");
  client->Frames(2);
  auto* list = client->Get<RecyclingList>("HomeScreen/HistoryPanel/List");
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->Rows().empty());
  View* row = list->Rows().front().Get();
  ASSERT_NE(row, nullptr);
  auto* filler = row->GetComponent<CellReceiver>();
  ASSERT_NE(filler, nullptr);
  auto text = [row](const char* name) {
    View* v = row->Find(name);
    return v != nullptr && v->GetComponent<Label>() != nullptr ? v->GetComponent<Label>()->text
                                                               : std::string("<none>");
  };

  AppManager& manager = Manager(*client);
  // All cases go through the same row, so text left from the case before would show. The blank
  // time of a bad created value follows a case that showed 23:59.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Offset and order are set before the refill, since that is when the row turns them into text.
    client->fakes.wallClock.SetUtcOffsetSeconds(c.utcOffset);
    manager.State().orders.orders = {c.order};
    filler->ScrollCellIndex(0);
    EXPECT_EQ(text("Time"), c.time);
    EXPECT_EQ(text("Date"), c.date);
    EXPECT_EQ(text("UserIncome"), c.litres);
    EXPECT_EQ(text("Price"), c.price);
    EXPECT_EQ(text("OrderStatus"), "Вода выдана");
    EXPECT_EQ(text("PaymentStatus"), "Оплачен");
  }

  // A row asked for an order that is not there shows nothing of the one it showed before.
  filler->ScrollCellIndex(3);
  // The state holds one order, so index 3 is past its end and the row has to be blanked.
  EXPECT_EQ(text("Price"), "");
  EXPECT_EQ(text("OrderStatus"), "");
}

}  // namespace
}  // namespace rorizar::home_test
