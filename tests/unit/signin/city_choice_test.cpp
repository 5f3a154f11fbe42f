/*
 * Drives the city choice screen through a whole client with a scripted HTTP fake, from the request
 * for the cities to the return to the settings. Entering the screen fetches the cities, and a tap
 * on a row puts its city in the session, posts the user, then fetches promotions and goes back.
 * The helpers bring a client to that screen and read the names it shows. Replies must be scripted
 * before the step that sends the request, and frames must run before its effects are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.hpp"
#include "platform/ui/recycling_list.hpp"
#include "signin/city_row.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

std::string CitiesReply(int count) {
  Regions regions;
  for (int i = 0; i < count; ++i) {
    // Ids start at 100 so that an id cannot pass for a row index: the city at index 1 has id 101.
    regions.regions.push_back(Region{100 + i, "Город " + std::to_string(i)});
  }
  return ToJson(regions);
}

constexpr const char* kStocksReply =
    R"({"articles":[{"title":"Новая точка","body":"Открыт автомат","imgUrl":"http://img/1.png"}],)"
    R"("banners":[{"imgUrl":"http://img/b.png","bannerUrl":"http://promo"}]})";

// A signed-in customer who came to the city list from the settings screen.
std::unique_ptr<ClientHarness> OnCityList(const std::string& cities) {
  // Settings is opened first so that going back from the city list has a known screen to land on.
  auto client = SignedInOn(Screen::Settings, "token-7");
  // Scripted before the switch, because entering the screen sends the request and the fixture
  // answers unscripted addresses as unreachable.
  client->fakes.http.Respond(kRegionsUrl, FakeHttp::Ok(cities));
  Manager(*client).SwitchScreen(Screen::CityChoice);
  client->Frames(3);
  return client;
}

RecyclingList& List(ClientHarness& client) {
  return *client.Get<RecyclingList>("CityChoiceScreen/List");
}

std::vector<std::string> ShownNames(ClientHarness& client) {
  std::vector<std::string> names;
  for (const Weak<View>& row : List(client).Rows()) {
    // A row may be gone or switched off, for example after the list got shorter, and neither
    // counts as shown.
    if (View* v = row.Get(); v != nullptr && v->activeSelf()) {
      names.push_back(v->Find("Name")->GetComponent<Label>()->text);
    }
  }
  return names;
}

TEST(CityList, IsFetchedAtEveryActivationAndListsTheCities) {
  auto client = OnCityList(CitiesReply(3));
  const auto sent = client->fakes.http.SentTo(kRegionsUrl);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(FakeHttp::HeaderExact(sent[0], "token"), "token-7");
  EXPECT_EQ(ShownNames(*client), (std::vector<std::string>{"Город 0", "Город 1", "Город 2"}));
  EXPECT_EQ(List(*client).totalCount, 3);

  // Shorter than the first reply, so a third row left over from the earlier visit would fail the
  // name check.
  client->fakes.http.Respond(kRegionsUrl, FakeHttp::Ok(CitiesReply(2)));
  client->Back();
  Manager(*client).SwitchScreen(Screen::CityChoice);
  client->Frames(3);
  EXPECT_EQ(client->fakes.http.SentTo(kRegionsUrl).size(), 2u);
  EXPECT_EQ(ShownNames(*client), (std::vector<std::string>{"Город 0", "Город 1"}));
}

TEST(CityList, ChoosingACityUpdatesTheCustomerFetchesPromotionsAndGoesBack) {
  auto client = OnCityList(CitiesReply(3));
  AppManager& manager = Manager(*client);
  // Promotions already held are fetched again all the same: they belong to the old city.
  manager.State().stocks = FromJson<Stocks>(R"({"articles":[{"title":"старая"}],"banners":[{}]})");
  // The expected session after the update: the current one with the new city and the points from
  // the reply. That reply holds neither token nor city, so both must survive the reading.
  UserInfo updated = manager.State().userInfo;
  updated.user->region = Region{101, "Город 1"};
  updated.user->pointsCount = 12.5f;
  client->fakes.http.HoldAll(true);

  View* second = List(*client).Rows()[1].Get();
  ASSERT_NE(second, nullptr);
  client->runtime.input().Post([b = second->GetComponent<Button>()] { b->Click(); });
  client->Frames(1);

  const auto updates = client->fakes.http.SentTo(kUpdateUserUrl);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].method, "POST");
  // The update carries the token under "Token", while the requests for cities and promotions use
  // "token".
  EXPECT_EQ(FakeHttp::HeaderExact(updates[0], "Token"), "token-7");
  User expectedBody = *manager.State().userInfo.user;
  // The update is still unanswered here, so the city was set in the session before sending.
  EXPECT_EQ(expectedBody.region, (Region{101, "Город 1"}));
  EXPECT_EQ(updates[0].body, ToJson(expectedBody));
  EXPECT_TRUE(client->fakes.http.SentTo(kStocksUrl).empty()) << "the update is awaited first";

  // The update is the only request held, so it is the front one. Requests sent later are held as
  // well, which keeps the promotions pending for the checks below.
  ASSERT_TRUE(client->fakes.http.Answer(client->fakes.http.HeldSequences().front(),
                                        FakeHttp::Ok(R"({"user":{"pointsCount":12.5}})")));
  client->fakes.http.ReleaseAll();
  client->Frames(2);
  EXPECT_EQ(manager.State().userInfo, updated) << "read over the session, keeping the token";
  const auto stocks = client->fakes.http.SentTo(kStocksUrl);
  ASSERT_EQ(stocks.size(), 1u);
  EXPECT_EQ(FakeHttp::HeaderExact(stocks[0], "token"), "token-7");
  EXPECT_EQ(ShownScreen(*client), Screen::CityChoice) << "not back before the promotions arrive";

  client->fakes.http.Answer(client->fakes.http.HeldSequences().front(), FakeHttp::Ok(kStocksReply));
  client->fakes.http.ReleaseAll();
  client->Frames(2);
  EXPECT_EQ(manager.State().stocks, FromJson<Stocks>(kStocksReply));
  EXPECT_EQ(ShownScreen(*client), Screen::Settings);
}

TEST(CityList, AReusedRowChoosesTheCityItShowsAndCarriesOneAction) {
  auto client = OnCityList(CitiesReply(40));
  RecyclingList& list = List(*client);
  // With a row for each of the 40 cities nothing would be reused, and the rest of the test would
  // prove nothing.
  ASSERT_LT(list.RowsBuilt(), 40u) << "the list builds only the rows it shows";
  list.ScrollBy(list.rowHeight * 20);
  // Refilling starts the list again at index 5 whatever the earlier scroll, and three more rows
  // bring index 8 to the top.
  list.RefillCells(5);
  list.ScrollBy(list.rowHeight * 3);
  EXPECT_EQ(list.RowsBuilt(), list.Rows().size()) << "rows are reused, not rebuilt";

  View* first = list.Rows()[0].Get();
  ASSERT_NE(first, nullptr);
  const int shown = list.ShownIndices()[0];
  ASSERT_EQ(shown, 8);
  EXPECT_EQ(first->Find("Name")->GetComponent<Label>()->text, "Город 8");
  for (const Weak<View>& row : list.Rows()) {
    // An action added at each refill without dropping the last would make one tap send several
    // updates.
    EXPECT_EQ(row.Get()->GetComponent<Button>()->onClick.Count(), 1u);
  }

  client->fakes.http.HoldAll(true);
  client->runtime.input().Post([b = first->GetComponent<Button>()] { b->Click(); });
  client->Frames(1);
  const auto updates = client->fakes.http.SentTo(kUpdateUserUrl);
  ASSERT_EQ(updates.size(), 1u) << "one tap, one choice";
  // Index 8 gives id 108; a row still bound to an earlier fill would choose another city.
  EXPECT_EQ(Manager(*client).State().userInfo.user->region, (Region{108, "Город 8"}));
}

TEST(CityList, AFailedUserUpdateFetchesNoPromotionsAndStays) {
  auto client = OnCityList(CitiesReply(2));
  const UserInfo before = Manager(*client).State().userInfo;
  // The status is a success, so the failure comes from decoding the body.
  client->fakes.http.Respond(kUpdateUserUrl, FakeHttp::Ok("not json"));
  // Promotions would succeed if asked for, so only the failed update keeps the customer on this
  // screen.
  client->fakes.http.Respond(kStocksUrl, FakeHttp::Ok(kStocksReply));
  View* row = List(*client).Rows()[0].Get();
  client->runtime.input().Post([b = row->GetComponent<Button>()] { b->Click(); });
  client->Frames(4);
  EXPECT_TRUE(client->fakes.http.SentTo(kStocksUrl).empty());
  EXPECT_EQ(ShownScreen(*client), Screen::CityChoice);
  EXPECT_TRUE(client->fakes.log.Contains("Unhandled failure in a task"));
  // The city was set before sending and is kept; the rest of the session is as it was.
  EXPECT_EQ(Manager(*client).State().userInfo.access_token, before.access_token);
}

TEST(CityList, AReplyThatDoesNotDecodeLeavesTheCitiesAsTheyWere) {
  auto client = OnCityList(CitiesReply(2));
  client->fakes.http.Respond(kRegionsUrl, FakeHttp::Ok("[1,2"));
  client->Back();
  Manager(*client).SwitchScreen(Screen::CityChoice);
  client->Frames(3);
  EXPECT_EQ(Manager(*client).State().regions, FromJson<Regions>(CitiesReply(2)));
  EXPECT_EQ(ShownNames(*client), (std::vector<std::string>{"Город 0", "Город 1"}));
}

TEST(CityRow, ARowFilledBeyondTheCitiesShowsNothingAndChoosesNothing) {
  auto client = OnCityList(CitiesReply(2));
  CityRow* row = List(*client).Rows()[0].Get()->GetComponent<CityRow>();
  // Only indices 0 and 1 exist, so index 7 has no city behind it.
  row->ScrollCellIndex(7);
  EXPECT_EQ(row->cityName.Get()->text, "");
  client->fakes.http.HoldAll(true);
  // Run directly, without a tap, so that the row's own index check is what stops the update.
  Spawn(row->ChooseCity());
  client->Frames(1);
  EXPECT_TRUE(client->fakes.http.SentTo(kUpdateUserUrl).empty());
  EXPECT_TRUE(client->fakes.log.Contains("no city at index 7"));
}

}  // namespace
}  // namespace rorizar::signin_test
