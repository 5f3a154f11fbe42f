/*
 * Checks the line in the offline machine list that says when the list was saved. A successful
 * refresh stores list and time, then the replies are taken away and the failing home refresh
 * brings up the no-network view, from which the offline list opens. Refreshed therefore has to run
 * before OpenOfflineList.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/unit/home/home_fixture.hpp"

namespace rorizar::home_test {
namespace {

constexpr const char* kSavedTime = "NoInternet/Offline/SavedTime";

class OfflineListAge : public ClientTest {
 protected:
  // Signed in and refreshed once, at 2020-09-13 12:26:40 UTC on a device five hours ahead.
  void Refreshed(const std::string& language) {
    Restart(language);
    client->fakes.wallClock.SetNowUnixSeconds(1600000000);
    client->fakes.wallClock.SetUtcOffsetSeconds(5 * 3600);
    StartSignedIn();
    client->RunFor(1);
  }

  // The network goes: the next home refresh fails, and the customer opens the offline list.
  void OpenOfflineList() {
    service.bodies.clear();
    // Leaving and returning is what starts another home refresh.
    Manager(*client).SwitchScreen(Screen::Settings);
    Manager(*client).SwitchScreen(Screen::Home);
    client->Frames(3);
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(client->Visible("NoInternet"));
    ASSERT_TRUE(client->Tap("NoInternet/ShowVodomats"));
    ASSERT_TRUE(client->Visible("NoInternet/Offline"));
  }
};

TEST_F(OfflineListAge, TheOfflineListSaysWhenTheListWasSaved) {
  struct Case {
    const char* language;
    const char* shown;
  };
  for (const Case& c : {Case{"Russian", "Список от 13/09/2020 17:26"},
                        Case{"English", "Saved on 13/09/2020 17:26"}}) {
    SCOPED_TRACE(c.language);
    Refreshed(c.language);
    OpenOfflineList();
    EXPECT_EQ(client->Text(kSavedTime), c.shown);
    // OpenOfflineList emptied the replies, and the next case needs them for its own refresh.
    service = Service{};
  }
}

TEST_F(OfflineListAge, ALaterSaveIsShownTheNextTimeTheListOpens) {
  Refreshed("Russian");
  OpenOfflineList();
  ASSERT_EQ(client->Text(kSavedTime), "Список от 13/09/2020 17:26");
  // The network is back, and a day and an hour later the refresh saves the list again.
  service = Service{};
  // 13/09 17:26 plus one day and one hour is 14/09 18:26.
  client->fakes.wallClock.SetNowUnixSeconds(1600000000 + 86400 + 3600);
  client->Tap("NoInternet/Offline/Reconnect");
  client->RunUntil([&] { return !client->Visible("NoInternet"); });
  Manager(*client).SwitchScreen(Screen::Settings);
  Manager(*client).SwitchScreen(Screen::Home);
  client->RunFor(1);
  OpenOfflineList();
  EXPECT_EQ(client->Text(kSavedTime), "Список от 14/09/2020 18:26");
}

// The third value has the right shape but names a day that does not exist.
TEST_F(OfflineListAge, WithoutAReadableSaveTimeTheLineStaysEmpty) {
  for (const std::optional<std::string>& stored :
       {std::optional<std::string>(), std::optional<std::string>("yesterday"),
        std::optional<std::string>("31.02.2020 10:00:00")}) {
    SCOPED_TRACE(stored.value_or("<absent>"));
    Refreshed("Russian");
    // Changed after the refresh, which would otherwise overwrite it with a valid time.
    if (stored) {
      client->fakes.store.SetString("savedTime", *stored);
    } else {
      client->fakes.store.DeleteAll();
    }
    OpenOfflineList();
    EXPECT_EQ(client->Text(kSavedTime), "");
    if (stored) {
      EXPECT_TRUE(client->fakes.log.Contains("The stored savedTime is not a date"));
    }
    service = Service{};
  }
}

}  // namespace
}  // namespace rorizar::home_test
