/*
 * Runs the no-network view and its list of cached machines inside a whole fake client, checking
 * when the list is offered, what its rows say and what each Reconnect button does to it. A test
 * usually fills the catalogue, makes a request fail so that the view appears, then taps through to
 * the list and reads the labels of its reused rows. The order matters, because the view decides
 * whether to offer the list at the moment it shows. The failed request stays in the fixture, so
 * its resend can be followed afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machines/address_offline_row.hpp"
#include "machines/no_internet_screen.hpp"
#include "platform/ui/recycling_list.hpp"
#include "tests/unit/backend_client/backend_fixture.hpp"

namespace rorizar::backend_test {
namespace {

// Machine i differs from its neighbours in every field, so a row bound to the wrong machine is
// noticed. For i = 2 the address ends in 3, the number is 5000 + 2 * 3 = 5006 and the region is 5,
// "Пермь"; odd i get region 7, "Казань". A count of 0 gives an empty catalogue.
Vodomats Machines(int count) {
  Vodomats machines;
  for (int i = 0; i < count; ++i) {
    Rorizar m;
    m.address = "ул. Ленина, " + std::to_string(i + 1);
    m.region = Region{i % 2 == 0 ? 5 : 7, i % 2 == 0 ? "Пермь" : "Казань"};
    m.id = std::to_string(100 + i);
    m.externalNumber = 5000 + i * 3;
    machines.vodomats.push_back(m);
  }
  return machines;
}

class OfflineList : public BackendTest {
 protected:
  // A request that fails for lack of network, then one frame for the view to settle.
  void LoseTheNetwork() {
    // The handler stays in place until a test replaces it, so a Reconnect after this call fails as
    // well.
    Http().SetHandler([](const HttpRequest&) { return FakeHttp::Unreachable(); });
    pending.push_back(Web().GetAllVodomats());
    client.Frames(2);
  }

  RecyclingList& List() { return *client.Get<RecyclingList>("NoInternet/Offline/List"); }

  // Every row the list can show, scrolling from the top to the bottom: index -> (number, address).
  std::map<int, std::pair<std::string, std::string>> AllRows() {
    // Keyed by index, so a row met at two scroll positions only overwrites its own entry and the
    // size counts distinct rows.
    std::map<int, std::pair<std::string, std::string>> rows;
    RecyclingList& list = List();
    list.RefillCells();
    // The bound ends the loop even if the list never reports its bottom; the size checks in the
    // tests then fail instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
      const auto shown = list.ShownIndices();
      for (std::size_t i = 0; i < shown.size(); ++i) {
        // A negative index means the row stands for no machine at present, so its labels are not
        // collected.
        if (shown[i] < 0) continue;
        View* row = list.Rows()[i].Get();
        rows[shown[i]] = {row->Find("Number")->GetComponent<Label>()->text,
                          row->Find("Address")->GetComponent<Label>()->text};
      }
      // Tested after the rows are read, so the last position is included and a list with nothing
      // to scroll is still read once.
      if (list.ScrollOffset() >= list.MaxScroll()) break;
      list.ScrollBy(200);
    }
    return rows;
  }

  // Lets a test check that the request left waiting by LoseTheNetwork really ends after Reconnect.
  std::vector<Task<Vodomats>> pending;
};

TEST_F(OfflineList, WithCachedMachinesBothButtonsShowAndTheListHasEveryMachine) {
  fakes::Catalogue(client).Replace(Machines(120));
  LoseTheNetwork();
  ASSERT_TRUE(NoInternetShown());
  EXPECT_TRUE(client.Visible("NoInternet/Reconnect"));
  EXPECT_TRUE(client.Visible("NoInternet/ShowVodomats"));
  EXPECT_FALSE(client.Visible("NoInternet/Offline"));

  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  client.Frames(1);
  ASSERT_TRUE(client.Visible("NoInternet/Offline"));
  EXPECT_EQ(List().totalCount, 120);
  const auto rows = AllRows();
  ASSERT_EQ(rows.size(), 120u);
  for (int i = 0; i < 120; ++i) {
    const Rorizar& m = fakes::Catalogue(client).Machines()[static_cast<std::size_t>(i)];
    // Expected texts come from the catalogue at the same index, which checks order as well as
    // content. Row 0 should read "№ 5000" and "Пермь, ул. Ленина, 1".
    EXPECT_EQ(rows.at(i).first, "№ " + std::to_string(m.externalNumber)) << i;
    EXPECT_EQ(rows.at(i).second, *m.region->name + ", " + *m.address) << i;
  }
}

TEST_F(OfflineList, WithNothingCachedOnlyReconnectIsOffered) {
  LoseTheNetwork();
  ASSERT_TRUE(NoInternetShown());
  EXPECT_TRUE(client.Visible("NoInternet/Reconnect"));
  EXPECT_FALSE(client.Visible("NoInternet/ShowVodomats"));
}

TEST_F(OfflineList, TheViewShownWithoutAFailureOffersNoMachineList) {
  fakes::Catalogue(client).Replace(Machines(5));
  // Both views are switched on by hand with no failed request behind them; five cached machines
  // alone must not keep the button visible.
  client.Find("NoInternet/ShowVodomats")->SetActive(true);
  client.Find("NoInternet")->SetActive(true);
  client.Frames(2);
  EXPECT_FALSE(client.Visible("NoInternet/ShowVodomats"));
}

TEST_F(OfflineList, TheShowMachinesButtonIsDecidedAnewEachTimeTheViewShows) {
  LoseTheNetwork();
  ASSERT_FALSE(client.Visible("NoInternet/ShowVodomats"));
  // Machines cached while the view was down count the next time it shows.
  fakes::Catalogue(client).Replace(Machines(3));
  // The handler still reports no network, so the resend fails and the view shows a second time,
  // now with three machines cached.
  ASSERT_TRUE(client.Tap("NoInternet/Reconnect"));
  client.Frames(2);
  ASSERT_TRUE(NoInternetShown());
  EXPECT_TRUE(client.Visible("NoInternet/ShowVodomats"));
}

TEST_F(OfflineList, ReconnectFromTheListWhileStillDownClosesItAndTheViewComesBack) {
  fakes::Catalogue(client).Replace(Machines(4));
  LoseTheNetwork();
  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  ASSERT_TRUE(client.Visible("NoInternet/Offline"));

  ASSERT_TRUE(client.Tap("NoInternet/Offline/Reconnect"));
  // The list's own flag is read here, since Visible would also be false merely because the view
  // around it is hidden.
  EXPECT_FALSE(client.Find("NoInternet/Offline")->activeSelf());
  client.Frames(2);
  EXPECT_TRUE(Manager().State().noInternet);
  EXPECT_TRUE(NoInternetShown());
  EXPECT_FALSE(client.Visible("NoInternet/Offline"));
  EXPECT_TRUE(client.Visible("NoInternet/ShowVodomats"));
  // One original request and one resend from the tap.
  EXPECT_EQ(Http().SentCount(), 2u);
}

TEST_F(OfflineList, ReconnectFromTheListReleasesTheWaitingRequests) {
  fakes::Catalogue(client).Replace(Machines(2));
  LoseTheNetwork();
  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  // The resend leaves during the tap, so the working handler must be in place before it.
  Http().SetHandler([](const HttpRequest&) { return FakeHttp::Ok(R"({"vodomats":[]})"); });
  ASSERT_TRUE(client.Tap("NoInternet/Offline/Reconnect"));
  client.Frames(1);
  EXPECT_FALSE(Manager().State().noInternet);
  EXPECT_FALSE(NoInternetShown());
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].Done());
}

TEST_F(OfflineList, TheViewsReconnectLeavesAnOpenListOpen) {
  fakes::Catalogue(client).Replace(Machines(2));
  LoseTheNetwork();
  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  // The list covers the view, so this is the handler alone, as another binding would call it.
  client.Get<NoInternetScreen>("NoInternet")->ReconnectButton();
  client.Frames(2);
  EXPECT_TRUE(client.Find("NoInternet/Offline")->activeSelf());
}

TEST_F(OfflineList, AMachineWithoutACityShowsItsAddressAlone) {
  Vodomats machines = Machines(3);
  // A city can be missing in two ways: no region at all, or a region without a name. Either way
  // the comma goes too, and the untouched third machine shows the usual form.
  machines.vodomats[0].region.reset();
  machines.vodomats[1].region = Region{9, std::nullopt};
  fakes::Catalogue(client).Replace(machines);
  LoseTheNetwork();
  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  client.Frames(1);
  const auto rows = AllRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(0).second, "ул. Ленина, 1");
  EXPECT_EQ(rows.at(1).second, "ул. Ленина, 2");
  EXPECT_EQ(rows.at(2).second, "Пермь, ул. Ленина, 3");
  EXPECT_EQ(rows.at(2).first, "№ 5006");
}

TEST_F(OfflineList, ARowAskedForAMachineNoLongerCachedShowsNothing) {
  fakes::Catalogue(client).Replace(Machines(2));
  LoseTheNetwork();
  ASSERT_TRUE(client.Tap("NoInternet/ShowVodomats"));
  client.Frames(1);
  View* row = List().Rows()[0].Get();
  ASSERT_NE(row, nullptr);
  // Without text here beforehand, the checks for empty labels below would pass on a row that was
  // never filled.
  ASSERT_FALSE(row->Find("Number")->GetComponent<Label>()->text.empty());
  fakes::Catalogue(client).Replace(Vodomats{});
  // Index 1 was valid when the list opened but is past the end of the now empty catalogue. The row
  // must clear both labels, not keep its earlier text.
  static_cast<CellReceiver*>(row->GetComponent<AddressOfflineRow>())->ScrollCellIndex(1);
  EXPECT_EQ(row->Find("Number")->GetComponent<Label>()->text, "");
  EXPECT_EQ(row->Find("Address")->GetComponent<Label>()->text, "");
}

}  // namespace
}  // namespace rorizar::backend_test
