#include "shell/machine_catalogue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/json_error.hpp"
#include "platform/date_time.hpp"
#include "tests/fakes/client_fixture.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

using fakes::Catalogue;

Vodomats Numbered(std::vector<std::int32_t> numbers) {
  Vodomats list;
  for (const std::int32_t number : numbers) {
    Rorizar m;
    m.externalNumber = number;
    m.id = std::to_string(number);
    m.address = "ул. Ленина, " + std::to_string(number);
    m.region = Region{5, "Пермь"};
    list.vodomats.push_back(m);
  }
  return list;
}

// A signed-out client, whose manager leaves the catalogue alone, so that each test drives it.
std::unique_ptr<ClientHarness> Client() {
  auto client = Unstarted();
  client->scene->Start();
  client->Frames(1);
  return client;
}

std::function<bool()> Always() {
  return [] { return true; };
}

// A reply is decoded once, off the UI thread: while the worker has not run, nothing changes in
// the list or the store however many frames go by, and the one job it was given is all it takes
// to make the list, its stored text and its time.
TEST(MachineCatalogue, AReplyIsDecodedAndWrittenOutInOneJobOffTheUiThread) {
  auto client = Client();
  MachineCatalogue& catalogue = Catalogue(*client);
  catalogue.Replace(Numbered({7}));
  const std::shared_ptr<const Vodomats> before = catalogue.All();
  client->fakes.background.Hold(true);
  client->fakes.wallClock.SetNowUnixSeconds(1600000000);
  client->fakes.wallClock.SetUtcOffsetSeconds(0);

  Task<bool> refresh = catalogue.Refresh(ToJson(Numbered({3, 1, 2})), Always());
  client->Frames(5);
  EXPECT_EQ(client->fakes.background.Waiting(), 1u);
  EXPECT_FALSE(refresh.Done());
  EXPECT_EQ(catalogue.All(), before);
  EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));

  client->fakes.background.Hold(false);
  client->Frames(2);
  ASSERT_TRUE(refresh.Done());
  EXPECT_TRUE(refresh.Result());
  EXPECT_EQ(*catalogue.All(), Numbered({3, 1, 2}));
  EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(Numbered({3, 1, 2})));
  EXPECT_EQ(client->fakes.store.Durable("savedTime"), "13.09.2020 12:26:40");
  // The list handed out earlier is left as it was for whoever still holds it.
  EXPECT_EQ(*before, Numbered({7}));
}

// The service mostly sends the list it sent before: that text is not decoded again, the list
// handed out stays the same object, and only the time of the save moves on; the stored text is
// written anew only when the store lost it.
TEST(MachineCatalogue, TheSameReplyAgainKeepsTheListAndRenewsOnlyItsTime) {
  auto client = Client();
  MachineCatalogue& catalogue = Catalogue(*client);
  const std::string reply = ToJson(Numbered({3, 1, 2}));
  client->fakes.wallClock.SetUtcOffsetSeconds(0);
  client->fakes.wallClock.SetNowUnixSeconds(1600000000);
  Task<bool> first = catalogue.Refresh(reply, Always());
  client->Frames(3);
  ASSERT_TRUE(first.Done() && first.Result());
  const std::shared_ptr<const Vodomats> list = catalogue.All();

  struct Case {
    const char* name;
    std::string reply;
    bool storeCleared;
    bool sameList;
  };
  // Same size as the first reply, other machines: the fingerprint is no mere size.
  const std::string other = ToJson(Numbered({3, 1, 4}));
  ASSERT_EQ(other.size(), reply.size());
  const std::vector<Case> cases = {
      {"the same text", reply, false, true},
      {"the same text after the store was cleared", reply, true, true},
      {"another text of the same size", other, false, false},
  };
  std::int64_t now = 1600000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storeCleared) {
      client->fakes.store.DeleteAll();
      client->fakes.store.Flush();
    }
    now += 60;
    client->fakes.wallClock.SetNowUnixSeconds(now);
    const std::shared_ptr<const Vodomats> before = catalogue.All();
    Task<bool> again = catalogue.Refresh(c.reply, Always());
    client->Frames(4);
    ASSERT_TRUE(again.Done());
    EXPECT_TRUE(again.Result());
    EXPECT_EQ(catalogue.All() == before, c.sameList);
    EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(*catalogue.All()));
    EXPECT_EQ(client->fakes.store.Durable("savedTime"),
              GeneralDateTimeText(LocalNow(client->fakes.wallClock)));
  }
  EXPECT_EQ(*catalogue.All(), Numbered({3, 1, 4}));
  EXPECT_EQ(*list, Numbered({3, 1, 2}));
}

// At start-up the reply can come while the stored list is still being decoded: it waits for it,
// and the same list again is then recognised rather than decoded a second time.
TEST(MachineCatalogue, AReplyDuringTheStartUpLoadWaitsForItAndIsComparedWithIt) {
  const std::string stored = ToJson(Numbered({5, 6}));
  auto client = Unstarted();
  client->fakes.store.SetString("allVodomats", stored);
  client->scene->Start();
  MachineCatalogue& catalogue = Catalogue(*client);
  client->fakes.background.Hold(true);
  Task<void> load = catalogue.Load();
  Task<bool> refresh = catalogue.Refresh(stored, Always());
  client->Frames(3);
  // Only the load is with the worker; the reply waits.
  EXPECT_EQ(client->fakes.background.Waiting(), 1u);
  client->fakes.background.Hold(false);
  client->Frames(2);
  ASSERT_TRUE(load.Done());
  const std::shared_ptr<const Vodomats> loaded = catalogue.All();
  EXPECT_EQ(*loaded, Numbered({5, 6}));
  client->Frames(3);
  ASSERT_TRUE(refresh.Done());
  EXPECT_TRUE(refresh.Result());
  EXPECT_EQ(catalogue.All(), loaded);
}

// The home and the addresses screens each ask for the list, and the second reply can come while
// the first is still being decoded: it waits for it, so the same list is decoded and written out
// once, and another list is taken after the first, being the newer. A first reply that fails
// leaves the way clear for the next.
TEST(MachineCatalogue, AReplyWhileAnotherIsDecodedWaitsForItAndIsComparedWithIt) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool firstTaken;
    Vodomats list;
  };
  const std::string list = ToJson(Numbered({5, 6}));
  const std::vector<Case> cases = {
      {"the same list twice", list, list, true, Numbered({5, 6})},
      {"another list second", list, ToJson(Numbered({7})), true, Numbered({7})},
      {"a first reply that is no list", R"({"vodomats":{}})", list, false, Numbered({5, 6})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Client();
    MachineCatalogue& catalogue = Catalogue(*client);
    client->fakes.background.Hold(true);
    Task<bool> first = catalogue.Refresh(c.first, Always());
    Task<bool> second = catalogue.Refresh(c.second, Always());
    client->Frames(3);
    // Only the first reply is with the worker; the second waits.
    EXPECT_EQ(client->fakes.background.Waiting(), 1u);
    client->fakes.background.Hold(false);
    std::shared_ptr<const Vodomats> afterFirst;
    for (int i = 0; i < 10 && !second.Done(); ++i) {
      client->Frames(1);
      if (first.Done() && !afterFirst) afterFirst = catalogue.All();
    }
    ASSERT_TRUE(first.Done());
    ASSERT_TRUE(second.Done());
    if (c.firstTaken) {
      EXPECT_TRUE(first.Result());
    } else {
      EXPECT_THROW(first.Result(), JsonError);
    }
    EXPECT_TRUE(second.Result());
    EXPECT_EQ(*catalogue.All(), c.list);
    if (c.first == c.second) {
      EXPECT_EQ(catalogue.All(), afterFirst) << "decoded once";
    }
    EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(c.list));
  }
}

TEST(MachineCatalogue, AReplyThatIsNoListFailsAndChangesNothing) {
  for (const char* reply : {"<html>Bad gateway</html>", R"({"vodomats":{}})",
                            R"({"vodomats":[{"externalNumber":"12"}]})"}) {
    SCOPED_TRACE(reply);
    auto client = Client();
    MachineCatalogue& catalogue = Catalogue(*client);
    catalogue.Replace(Numbered({7}));
    // Read by the worker, not here: until the worker runs, nothing has looked at the text.
    client->fakes.background.Hold(true);
    Task<bool> refresh = catalogue.Refresh(reply, Always());
    client->Frames(3);
    EXPECT_FALSE(refresh.Done());
    client->fakes.background.Hold(false);
    client->Frames(3);
    ASSERT_TRUE(refresh.Done());
    EXPECT_TRUE(refresh.Failed());
    EXPECT_THROW(refresh.Result(), JsonError);
    EXPECT_EQ(*catalogue.All(), Numbered({7}));
    EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
    EXPECT_FALSE(client->fakes.store.HasKey("savedTime"));
  }
}

// Signed out while the list was decoded: the cleared store stays clear and the list stays.
TEST(MachineCatalogue, AListNoLongerWantedOnceDecodedIsDropped) {
  auto client = Client();
  MachineCatalogue& catalogue = Catalogue(*client);
  bool wanted = true;
  Task<bool> refresh = catalogue.Refresh(ToJson(Numbered({3})), [&wanted] { return wanted; });
  wanted = false;
  client->Frames(3);
  ASSERT_TRUE(refresh.Done());
  EXPECT_FALSE(refresh.Result());
  EXPECT_TRUE(catalogue.Machines().empty());
  EXPECT_FALSE(client->fakes.store.HasKey("allVodomats"));
}

TEST(MachineCatalogue, ARefreshedListSurvivesARestart) {
  auto first = Client();
  Task<bool> refresh = Catalogue(*first).Refresh(ToJson(Numbered({4, 9})), Always());
  first->Frames(3);
  ASSERT_TRUE(refresh.Done());
  ASSERT_TRUE(refresh.Result());

  // Only what reached the disk comes back.
  auto second = Unstarted();
  for (const auto& [key, value] : first->fakes.store.DurableValues()) {
    second->fakes.store.SetString(key, value);
  }
  second->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  // The home screen's own refresh stays out of it.
  second->fakes.http.HoldAll(true);
  second->scene->Start();
  // The manager of a stored session loads the list, decoded off the UI thread.
  EXPECT_TRUE(Catalogue(*second).Loading());
  second->Frames(3);
  EXPECT_FALSE(Catalogue(*second).Loading());
  EXPECT_EQ(*Catalogue(*second).All(), Numbered({4, 9}));
}

TEST(MachineCatalogue, ADamagedStoredListIsLoggedAndLeavesAnEmptyListThatARefreshFills) {
  for (const std::string& stored :
       {std::string("{\"vodomats\":[{\"map_lat\":"), std::string("[1,2"),
        std::string("{\"vodomats\":\"none\"}"), std::string("\xff\xfe{}")}) {
    SCOPED_TRACE(stored);
    auto client = Unstarted();
    client->fakes.store.SetString("allVodomats", stored);
    client->scene->Start();
    MachineCatalogue& catalogue = Catalogue(*client);
    Task<void> load = catalogue.Load();
    client->Frames(3);
    ASSERT_TRUE(load.Done());
    EXPECT_FALSE(load.Failed());
    EXPECT_FALSE(catalogue.Loading());
    EXPECT_TRUE(catalogue.Machines().empty());
    EXPECT_TRUE(client->fakes.log.Contains("The stored machine list cannot be read"));

    Task<bool> refresh = catalogue.Refresh(ToJson(Numbered({2})), Always());
    client->Frames(3);
    ASSERT_TRUE(refresh.Done());
    EXPECT_EQ(*catalogue.All(), Numbered({2}));
    EXPECT_EQ(client->fakes.store.Durable("allVodomats"), ToJson(Numbered({2})));
  }
}

}  // namespace
}  // namespace rorizar::shell_test
