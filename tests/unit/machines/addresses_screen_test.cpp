#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/addresses_screen.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/text_input.hpp"
#include "tests/unit/machines/addresses_fixture.hpp"

namespace rorizar::machines_test {
namespace {

using CacheFreshness = AddressesTest;

// The limit is strict: 47 hours is under it and exactly 48 is not. A list dated 30 hours ahead has
// a negative age, so it passes too. Debugging forces a fetch even for a list one hour old.
TEST_F(CacheFreshness, AStoredListIsReusedUnderFortyEightHoursOrInTheFutureAndNeverWhenDebugging) {
  struct Case {
    const char* name;
    bool stored;
    double hoursAgo;
    bool debugging;
    bool fetched;
  };
  const std::vector<Case> cases = {
      {"nothing stored", false, 0, false, true},
      {"47 hours old", true, 47, false, false},
      {"48 hours old", true, 48, false, true},
      {"dated in the future", true, -30, false, false},
      {"an hour old, debugging", true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored time is read at start-up, so each case needs a new client, with its list stored
    // before Start.
    Restart();
    if (c.stored) StoreList(all, c.hoursAgo);
    Start();
    Manager().debugging = c.debugging;
    Open();
    client->RunFor(11);
    // SentTo matches by prefix, and the address of the near list begins with that of the whole
    // list. The count means whole-list requests only because no position is given here, so no near
    // request goes out.
    EXPECT_EQ(SentTo(kAllUrl), c.fetched ? 1u : 0u);
    // Either way the city's machines are listed, by number.
    EXPECT_EQ(CurrentNumbers(), (std::vector<std::int32_t>{10, 20, 30}));
  }
}

// The list stored by the first showing does not count as fresh at the second, because the time in
// use is the one read at start-up. Requests are not cleared between showings, so the count goes 1,
// 2.
TEST_F(CacheFreshness, AListStoredInThisRunIsFetchedAgainAtEveryShowing) {
  Start();  // nothing stored before the start: the time read at start-up is no time at all
  for (int showing = 1; showing <= 2; ++showing) {
    Open();
    client->RunFor(11);
    Leave();
    client->Frames(1);
    EXPECT_EQ(SentTo(kAllUrl), static_cast<std::size_t>(showing));
  }
}

TEST_F(CacheFreshness, TheListIsFetchedAndStoredBeforeTheLocationWaitEnds) {
  Start();
  // What the service sends now differs from what the home screen stored at start-up.
  all = List({Machine(7, "ул. Сибирская, 1")});
  Open();
  client->RunFor(2);
  EXPECT_EQ(SentTo(kAllUrl), 1u);
  EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(all));
  EXPECT_EQ(*fakes::Catalogue(*client).All(), all);
  // The location wait is still under way: the city's machines of the new list stand in.
  EXPECT_TRUE(client->Visible(kLocating));
  EXPECT_EQ(CurrentNumbers(), std::vector<std::int32_t>{7});
  client->RunFor(9);
  EXPECT_FALSE(client->Visible(kLocating));
  EXPECT_EQ(CurrentNumbers(), std::vector<std::int32_t>{7});
}

// The list is what a reply that decodes as one holds, whatever the session's token looks like:
// a session whose token is empty (the service's default) once lost every list it was sent.
TEST_F(CacheFreshness, AListIsTakenWhateverTheSessionsTokenIs) {
  Start();
  Manager().State().userInfo.access_token = "";
  all = List({Machine(7, "ул. Сибирская, 1")});
  client->fakes.location.Place(58.0105f, 56.2502f);
  near = List({Machine(8, "ул. Ленина, 2", kPerm, 300)});
  Open();
  client->RunFor(3);
  EXPECT_EQ(*fakes::Catalogue(*client).All(), all);
  EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(all));
  EXPECT_EQ(CurrentNumbers(), std::vector<std::int32_t>{8});
}

using LocationWait = AddressesTest;

TEST_F(LocationWait, AFixAsksForTheNearListElseTheCityListFollowsTheBudget) {
  struct Case {
    const char* name;
    float latitude;
    double runningFrom;  // seconds after opening; < 0: never
    std::string nearQuery;
    std::vector<std::int32_t> listed;
    bool timedOut;
  };
  const std::vector<Case> cases = {
      {"a fix at once", 58.0105f, 0, "/?lat=58.0105&lng=56.2502", {20, 10}, false},
      {"permission not granted", 58.0105f, -1, "", {10, 20, 30}, true},
      {"a fix on the equator", 0, 0, "", {10, 20, 30}, false},
      {"running before the last look", 58.0105f, 8.5, "/?lat=58.0105&lng=56.2502", {20, 10}, false},
      {"running only at the eleventh look", 58.0105f, 9.5, "", {10, 20, 30}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StoreList(all, 1);
    Start();
    client->fakes.location.SetFix(c.latitude, 56.2502f);
    Open();
    if (c.runningFrom == 0) client->fakes.location.SetStatus(LocationStatus::Running);
    if (c.runningFrom > 0) {
      client->RunFor(c.runningFrom);
      // Meanwhile the city's machines stand in, with a word that the position is looked for.
      EXPECT_EQ(CurrentNumbers(), (std::vector<std::int32_t>{10, 20, 30}));
      EXPECT_TRUE(client->Visible(kLocating));
      client->fakes.location.SetStatus(LocationStatus::Running);
    }
    client->RunFor(11);
    EXPECT_FALSE(client->Visible(kLocating));
    const std::vector<HttpRequest> nearSent = client->fakes.http.SentTo(kNearUrl + c.nearQuery);
    EXPECT_EQ(SentTo(kNearUrl), c.nearQuery.empty() ? 0u : 1u);
    if (!c.nearQuery.empty()) {
      EXPECT_EQ(nearSent.size(), 1u);
    }
    EXPECT_EQ(CurrentNumbers(), c.listed);
    EXPECT_EQ(client->fakes.log.Contains("Timed out"), c.timedOut);
  }
}

// Ten seconds of a blank list looked like no machine at all: without a fix the city's machines
// are listed at once, with a note that goes when the wait ends.
TEST_F(LocationWait, WithoutAFixTheCityListShowsAtOnceWithANoteUntilTheWaitEnds) {
  const std::vector<std::string> cityRows = {"10. ул. Мира, 12", "20. ул. Пушкина, 7",
                                             "30. ул. Ленина, 3"};
  StoreList(all, 1);
  Start();
  Open();
  client->Frames(2);
  EXPECT_EQ(RowTexts(), cityRows);
  EXPECT_TRUE(client->Visible(kLocating));
  EXPECT_EQ(client->Text(kLocating), "Определяем ваше местоположение…");
  client->RunFor(9.5);
  EXPECT_TRUE(client->Visible(kLocating));
  EXPECT_FALSE(client->fakes.log.Contains("Timed out"));
  client->RunFor(1.5);
  EXPECT_TRUE(client->fakes.log.Contains("Timed out"));
  EXPECT_FALSE(client->Visible(kLocating));
  EXPECT_EQ(RowTexts(), cityRows);
  EXPECT_FALSE(client->Visible(kPopUpText)) << "no fallback message for a list that was asked for";
  // The permission was asked for; the service was never started without it.
  EXPECT_FALSE(client->fakes.permissions.Requests().empty());
  for (const auto& start : client->fakes.location.Starts()) {
    EXPECT_NE(start.desiredAccuracyMetres, 0.5f);
  }
}

// A city without machines shows nothing but the note while the position is looked for.
// A browser refuses the position after the service has started: the note went only when the
// whole budget had run out, as if the position might still come.
TEST_F(LocationWait, ARefusalAfterTheStartEndsTheWaitAtTheNextLook) {
  StoreList(all, 1);
  Start();
  client->fakes.permissions.SetLocationGranted(true);
  client->fakes.location.SetStatusAfterStart(LocationStatus::Initializing);
  Open();
  client->Frames(2);
  EXPECT_TRUE(client->Visible(kLocating));
  client->fakes.location.SetStatus(LocationStatus::Failed);
  client->RunFor(1.5);
  EXPECT_FALSE(client->Visible(kLocating));
  EXPECT_EQ(CurrentNumbers(), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(SentTo(kNearUrl), 0u);
  client->RunFor(10);
  EXPECT_FALSE(client->fakes.log.Contains("Timed out"));
}

TEST_F(LocationWait, ACityWithoutMachinesShowsOnlyTheNoteWhileLocating) {
  all = List({Machine(5, "Казань, 1", 4)});
  StoreList(all, 1);
  Start();
  Open();
  client->Frames(2);
  EXPECT_TRUE(RowTexts().empty());
  EXPECT_TRUE(client->Visible(kLocating));
  EXPECT_FALSE(client->Visible(kEmptyCity)) << "not said before the wait is over";
  client->RunFor(11);
  EXPECT_FALSE(client->Visible(kLocating));
  EXPECT_TRUE(client->Visible(kEmptyCity));
}

// A city of a whole network is ordered off the UI thread. What it ordered is listed only while
// it is still the catalogue's list and the screen is still there.
TEST_F(LocationWait, TheCityIsOrderedInTheBackgroundAndAStaleOrderIsNeverListed) {
  struct Case {
    const char* name;
    bool newerList;
    bool screenGone;
    std::vector<std::int32_t> listed;
  };
  const Case cases[] = {
      {"the list stays", false, false, {10, 20, 30}},
      {"a newer list comes while it is ordered", true, false, {7, 8}},
      {"the screen goes while it is ordered", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StoreList(all, 1);
    Start();
    client->fakes.background.Hold(true);
    Open();
    client->Frames(3);
    EXPECT_EQ(client->fakes.background.Waiting(), 1u) << "the order is asked of the background";
    EXPECT_TRUE(CurrentNumbers().empty()) << "nothing is listed before it is ordered";
    if (c.newerList) {
      fakes::Catalogue(*client).Replace(List(
          {Machine(8, "ул. Новая, 2"), Machine(99, "Казань, 9", 4), Machine(7, "ул. Новая, 1")}));
    }
    if (c.screenGone) Destroy(*client->Get<AddressesScreen>(kScreen));
    client->Frames(1);
    client->fakes.background.Hold(false);
    client->Frames(4);
    EXPECT_EQ(CurrentNumbers(), c.listed);
    if (!c.screenGone) {
      EXPECT_EQ(Rows().totalCount, static_cast<int>(c.listed.size()));
    }
  }
}

TEST_F(LocationWait, AGrantedPermissionStartsTheServiceForHalfAMetre) {
  StoreList(all, 1);
  Start();
  client->fakes.permissions.SetLocationGranted(true);
  Open();
  // No frame has run since Open, so the service must be started during the switch itself. The last
  // start is the one checked, as earlier ones may be on record.
  const auto& starts = client->fakes.location.Starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back().desiredAccuracyMetres, 0.5f);
}

using NearList = AddressesTest;

TEST_F(NearList, KeepsTheServicesOrderAndShowsDistances) {
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  Open();
  client->RunFor(2);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"20. ул. Пушкина, 7", "10. ул. Мира, 12"}));
  const auto& rows = Rows().Rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0]->Find("Distance")->GetComponent<Label>()->text, "350 м");
  EXPECT_EQ(rows[1]->Find("Distance")->GetComponent<Label>()->text, "900 м");
}

// An English session read "1174 м": the unit follows the language.
TEST_F(NearList, TheDistanceUnitFollowsTheLanguage) {
  language = "English";
  Restart();
  near = List({Machine(20, "ул. Пушкина, 7", kPerm, 1174)});
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  Open();
  client->RunFor(2);
  const auto& rows = Rows().Rows();
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0]->Find("Distance")->GetComponent<Label>()->text, "1174 m");
}

TEST_F(NearList, NothingNearbyFallsBackToTheCityWithAMessage) {
  // Two machines share number 20: the stable order keeps the cache's.
  all = List({Machine(30, "ул. Ленина, 3"), Machine(20, "ул. Мира, 1"), Machine(5, "Казань", 4),
              Machine(20, "ул. Мира, 2"), Machine(0, "ул. Новая", 0)});
  near = List({});
  // Of the five machines, number 5 is in another city and number 0 has none, so three remain.
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  Open();
  client->RunFor(2);
  EXPECT_EQ(RowTexts(),
            (std::vector<std::string>{"20. ул. Мира, 1", "20. ул. Мира, 2", "30. ул. Ленина, 3"}));
  EXPECT_TRUE(client->Visible(kPopUpText));
  EXPECT_EQ(client->Text(kPopUpText),
            "Не найдено водоматов поблизости. Выведены все водоматы в городе Пермь.");
  EXPECT_FALSE(client->Visible(kEmptyCity));
}

TEST_F(NearList, TheFallbackMessageSpeaksEnglishToo) {
  language = "English";
  // The fixture's constructor has already built a Russian client, and `language` is read only when
  // Restart builds a new one. The city's name is data and stays untranslated.
  Restart();
  near = List({});
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  Open();
  client->RunFor(2);
  EXPECT_EQ(client->Text(kPopUpText),
            "No machines were found nearby. Showing every machine in Пермь.");
}

TEST_F(NearList, ACityWithoutMachinesShowsItsNoticeInsteadOfTheFallbackMessage) {
  all = List({Machine(5, "Казань", 4)});
  near = List({});
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  for (int visit = 0; visit < 2; ++visit) {
    Open();
    client->RunFor(2);
    EXPECT_EQ(Rows().totalCount, 0);
    EXPECT_TRUE(client->Visible(kEmptyCity));
    EXPECT_FALSE(client->Visible("PopUp")) << "visit " << visit;
    Leave();
    client->Frames(1);
  }
}

TEST_F(NearList, ARefusedSessionLeavesTheListsAsTheyWere) {
  StoreList(all, 1);
  Start();
  client->fakes.location.Place(58.0105f, 56.2502f);
  nearStatus = 403;
  Manager().State().currentVodomats =
      MachineSelection::Whole(std::make_shared<const Vodomats>(List({Machine(99, "before")})));
  Open();
  client->RunFor(3);
  // Signed out to the phone entry; the refusal's body was no list and raised no fallback.
  EXPECT_EQ(Manager().activeScreenIndex, 0);
  EXPECT_EQ(CurrentNumbers(), std::vector<std::int32_t>{99});
  EXPECT_NE(client->Text(kPopUpText).rfind("Не найдено", 0), 0u);
  EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
}

TEST_F(NearList, ARefusedSessionOnTheWholeListEndsTheShowingWithNothingStored) {
  Start();
  // Set after Start, so that start-up still gets the fixture's normal answers and only the showing
  // meets the refusal.
  client->fakes.http.SetHandler([](const HttpRequest& request) {
    if (request.url == kAllUrl) return FakeHttp::Status(403, R"({"error":"expired"})");
    return FakeHttp::Ok("{}");
  });
  Open();
  // Outlasts the wait for a position, so a showing that had carried on would have had time to go
  // further.
  client->RunFor(12);
  EXPECT_EQ(Manager().activeScreenIndex, 0);
  EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
  EXPECT_FALSE(client->fakes.store.HasKey("savedTime"));
  EXPECT_EQ(SentTo(kNearUrl), 0u);
}

using Search = AddressesTest;

// Text that is not a number counts as number 0, so "пушкина" finds machine 0 besides the address
// of machine 7, and "нет такой" finds machine 0 alone. " +12 " is in no address but reads as 12,
// so machine 3, whose address ends in 12, drops out. "ул. н" matches machine 0 by address and by
// number, yet it is listed once. The other two machines numbered 12 are never found: one is in
// city 4, the other has no city.
TEST_F(Search, FiltersTheCitysCachedMachinesByAddressOrNumber) {
  all = List({Machine(12, "ул. Ленина, 3"), Machine(3, "ул. Мира, 12"), Machine(12, "Казань", 4),
              Machine(0, "ул. Новая, 5"), Machine(7, "УЛ. ПУШКИНА, 9"), Machine(8, "ул. Садовая"),
              Machine(12, "без города", 0)});
  struct Case {
    const char* text;
    std::vector<std::int32_t> found;
  };
  const std::vector<Case> cases = {
      {"12", {12, 3}},      // number 12, or "12" in the address; cache order
      {" +12 ", {12}},      // a number with blanks and a sign
      {"пушкина", {0, 7}},  // another letter case; not a number: also number 0
      {"ПУШКИНА", {0, 7}}, {"ул. н", {0}}, {"нет такой", {0}},
  };
  StoreList(all, 1);
  Start();
  Open();
  client->RunFor(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each search filters the cached list, not the last result: after " +12 " leaves one machine,
    // "пушкина" still finds two.
    client->Get<TextInput>(kSearch)->SetText(c.text);
    ASSERT_TRUE(client->Tap("AddressesScreen/Search/Button"));
    EXPECT_EQ(CurrentNumbers(), c.found);
    EXPECT_EQ(Rows().totalCount, static_cast<int>(c.found.size()));
    EXPECT_FALSE(client->Visible(kNothingFound));
  }
}

TEST_F(Search, NoMatchShowsTheNoteAndAnEmptyList) {
  StoreList(all, 1);
  Start();
  Open();
  client->RunFor(11);
  client->Get<TextInput>(kSearch)->SetText("Сибирская");
  client->Tap("AddressesScreen/Search/Button");
  EXPECT_TRUE(client->Visible(kNothingFound));
  EXPECT_TRUE(Manager().State().currentVodomats.empty());
  EXPECT_TRUE(RowTexts().empty());
}

// Emptying the search went through the whole location wait again, with the last search's
// "nothing found" up for ten seconds: no search is the list shown before it, at once.
TEST_F(Search, AnEmptySearchIsTheListShownBeforeAtOnce) {
  struct Case {
    const char* name;
    bool fix;
    std::vector<std::int32_t> listed;
    bool onTheMap;
  };
  const Case cases[] = {
      {"the near list", true, {20, 10}, false},
      {"the city list", false, {10, 20, 30}, false},
      {"over the map", true, {20, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StoreList(all, 1);
    Start();
    if (c.fix) client->fakes.location.Place(58.0105f, 56.2502f);
    Open();
    client->RunFor(11);
    ASSERT_EQ(CurrentNumbers(), c.listed);
    if (c.onTheMap) {
      ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/MapTab"));
    }
    client->Get<TextInput>(kSearch)->SetText("Сибирская");
    ASSERT_TRUE(client->Tap("AddressesScreen/Search/Button"));
    ASSERT_TRUE(client->Visible(kNothingFound));
    const std::size_t asked = client->fakes.http.SentCount();

    client->Get<TextInput>(kSearch)->SetText("");
    ASSERT_TRUE(client->Tap("AddressesScreen/Search/Button"));
    EXPECT_FALSE(client->Visible(kNothingFound));
    EXPECT_EQ(CurrentNumbers(), c.listed);
    EXPECT_EQ(Rows().totalCount, static_cast<int>(c.listed.size()));
    EXPECT_EQ(client->fakes.http.SentCount(), asked) << "nothing is asked again";
    EXPECT_EQ(client->Visible("AddressesScreen/Map"), c.onTheMap) << "the view stays";
  }
}

// Enter ends the edit of the search field, and that searches as the button does.
TEST_F(Search, EnterInTheSearchFieldSearches) {
  StoreList(all, 1);
  Start();
  Open();
  client->RunFor(11);
  client->Type(kSearch, "Ленина");
  EXPECT_EQ(CurrentNumbers(), (std::vector<std::int32_t>{10, 20, 30})) << "not while typing";
  client->Get<TextInput>(kSearch)->EndEdit();
  client->Frames(1);
  EXPECT_EQ(CurrentNumbers(), std::vector<std::int32_t>{30});
  EXPECT_EQ(RowTexts(), std::vector<std::string>{"30. ул. Ленина, 3"});
}

using AddressRows = AddressesTest;

TEST_F(AddressRows, ThePayButtonOfARowOpensPaymentForItsMachine) {
  std::vector<Rorizar> machines;
  for (int n = 1; n <= 8; ++n) machines.push_back(Machine(n, "ул. Мира, " + std::to_string(n)));
  all = List(machines);
  StoreList(all, 1);
  Start();
  PaymentProbe& probe = ReplacePaymentController();
  Open();
  client->RunFor(11);
  // The row filled for index 5, wherever the list put it; every row bears the same name.
  View* row = nullptr;
  for (const Weak<View>& candidate : Rows().Rows()) {
    View* v = candidate.Get();
    if (v != nullptr && v->Find("Number")->GetComponent<Label>()->text == "6. ул. Мира, 6") row = v;
  }
  ASSERT_NE(row, nullptr);
  Button* pay = row->Find("Pay")->GetComponent<Button>();
  // Posting the click as input lets the frame loop run the handler, as it would for a tap; the
  // next frame delivers it.
  client->runtime.input().Post([pay] { pay->Click(); });
  client->Frames(1);
  EXPECT_EQ(Manager().activeScreenIndex, Screen::Payment);
  ASSERT_EQ(probe.calls.size(), 1u);
  // Numbers start at 1 and indexes at 0, so machines[5] is number 6. Comparing the whole record
  // shows that the row passed on its own machine, not just a number.
  EXPECT_EQ(probe.calls[0], machines[5]);
}

TEST_F(AddressRows, TabsShowOnePanelAndMarkItInTheBrandColour) {
  StoreList(all, 1);
  Start();
  Open();
  client->RunFor(11);
  const auto colour = [this](const char* tab) {
    return client->Find(std::string("AddressesScreen/Tabs/") + tab)->GetComponent<Image>()->color;
  };
  // The list tab is the marked one on opening, before any tab is tapped.
  EXPECT_EQ(colour("ListTab"), Color::Rgba(15, 28, 68, 255));
  EXPECT_EQ(colour("MapTab"), Color::Rgba(128, 128, 128, 255));
  ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/MapTab"));
  EXPECT_TRUE(client->Visible("AddressesScreen/Map"));
  EXPECT_FALSE(client->Visible("AddressesScreen/List"));
  EXPECT_EQ(colour("MapTab"), Color::Rgba(15, 28, 68, 255));
  EXPECT_EQ(colour("ListTab"), Color::Rgba(128, 128, 128, 255));
  ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/ListTab"));
  EXPECT_TRUE(client->Visible("AddressesScreen/List"));
  EXPECT_FALSE(client->Visible("AddressesScreen/Map"));
}

// The list that came while the customer was already on the map threw them back to the list
// panel: with a fix when the near list arrived, without one when the location wait ended, and
// without one when the whole list had to be fetched first (a first showing in a browser).
TEST_F(AddressRows, TheMapChosenWhileTheListIsOnItsWayStaysShown) {
  struct Case {
    const char* name;
    bool fix;
    bool fetched;
    std::vector<std::int32_t> listed;
  };
  const Case cases[] = {
      {"the near list arrives", true, false, {20, 10}},
      {"the location wait ends", false, false, {10, 20, 30}},
      {"the whole list arrives", false, true, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (!c.fetched) StoreList(all, 1);
    Start();
    if (c.fix) client->fakes.location.Place(58.0105f, 56.2502f);
    if (c.fetched) client->fakes.http.HoldAll(true);
    Open();
    client->Frames(2);
    ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/MapTab"));
    if (c.fetched) {
      client->Frames(2);
      EXPECT_EQ(SentTo(kAllUrl), 1u) << "the list is still on its way";
      client->fakes.http.HoldAll(false);
      client->fakes.http.ReleaseAll();
    }
    client->RunFor(11);
    EXPECT_TRUE(client->Visible("AddressesScreen/Map"));
    EXPECT_FALSE(client->Visible("AddressesScreen/List"));
    EXPECT_EQ(client->Find("AddressesScreen/Tabs/MapTab")->GetComponent<Image>()->color,
              Color::Rgba(15, 28, 68, 255));
    EXPECT_EQ(CurrentNumbers(), c.listed) << "the arrived list is the one listed";
    ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/ListTab"));
    EXPECT_EQ(Rows().totalCount, static_cast<int>(c.listed.size()));
  }
}

// "Centre on me" without a fix once moved the map to latitude 0, longitude 0 and said nothing.
TEST_F(AddressRows, CentreOnMeWithoutAFixSaysSoAndLeavesTheMap) {
  struct Case {
    const char* language;
    bool fix;
    const char* said;  // nullptr: nothing, the map moves
  };
  const Case cases[] = {
      {"Russian", false, "Ваше местоположение пока не определено."},
      {"English", false, "Your location is not known yet."},
      {"Russian", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.fix ? ", a fix" : ", no fix"));
    language = c.language;
    Restart();
    StoreList(all, 1);
    Start();
    if (c.fix) client->fakes.location.Place(58.0105f, 56.2502f);
    Open();
    client->RunFor(11);
    ASSERT_TRUE(client->Tap("AddressesScreen/Tabs/MapTab"));
    client->RunFor(1);
    MapView* map = client->Get<MapView>("AddressesScreen/Map/MapView");
    const GeoPosition before = map->center();
    const int zoomBefore = map->zoom();
    ASSERT_TRUE(client->Tap("AddressesScreen/Map/CentreOnMe"));
    client->Frames(1);
    if (c.said != nullptr) {
      EXPECT_TRUE(client->Visible(kPopUpText));
      EXPECT_EQ(client->Text(kPopUpText), c.said);
      EXPECT_DOUBLE_EQ(map->center().latitude, before.latitude);
      EXPECT_DOUBLE_EQ(map->center().longitude, before.longitude);
      EXPECT_EQ(map->zoom(), zoomBefore);
    } else {
      EXPECT_FALSE(client->Visible(kPopUpText));
      EXPECT_NEAR(map->center().latitude, 58.0105, 1e-4);
      EXPECT_EQ(map->zoom(), 14);
    }
  }
}

}  // namespace
}  // namespace rorizar::machines_test
