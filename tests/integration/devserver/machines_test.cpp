/*
 * Checks the devserver's seeded machines and the queries that read them. The full list from
 * AllMachines is the reference: its coordinates, run through the local Metres, predict what the
 * near query must return, and its tariffs predict the price reply. MachinesTest uses the default
 * seed, while ScaledMachinesTest starts the server with a larger one to check the spread over the
 * cities, the unique numbers and the ordering.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"

namespace rorizar::devserver_test {
namespace {

using MachinesTest = DevServerTest;

// The test's own haversine, on the same mean radius the service states.
double Metres(double lat1, double lon1, double lat2, double lon2) {
  // Degrees to radians, as the trigonometric functions expect.
  const double r = std::numbers::pi / 180;
  const double a =
      std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
      std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
  // The result is in metres. One degree of latitude along a meridian gives 6371000 * pi / 180,
  // about 111195.
  return 2 * 6371000.0 * std::asin(std::sqrt(a));
}

bool HasCyrillic(const std::string& text) {
  // Cyrillic letters are two bytes in UTF-8, led by 0xD0 or 0xD1.
  for (const unsigned char c : text) {
    // The loop variable is unsigned because a plain char may be signed, and a negative value would
    // never equal 0xD0. Continuation bytes lie in 0x80 to 0xBF, so a match is always a lead byte;
    // "П", for instance, is 0xD0 0x9F.
    if (c == 0xD0 || c == 0xD1) return true;
  }
  return false;
}

TEST_F(MachinesTest, EveryCityHasMachinesWithAddressesAndTariffs) {
  const auto token = SignIn();
  const auto regionsReply = Http().Get("/api/v1/regions", {"token: " + token});
  ASSERT_EQ(regionsReply.status, 200);
  const auto regions = FromJson<Regions>(regionsReply.body).regions;
  ASSERT_GE(regions.size(), 5u);
  std::map<int, std::string> names;
  for (const auto& region : regions) names[region.tid] = region.name.value_or("");
  EXPECT_EQ(names[5], "Пермь");

  const auto machines = AllMachines(token);
  EXPECT_GE(machines.size(), 200u);
  std::map<int, int> perCity;
  std::set<std::string> ids;
  std::set<int> numbers;
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.id.value_or("?"));
    ASSERT_TRUE(machine.region);
    // This check must come before the lookup with [] below, which inserts an empty name for an
    // unknown city and would make count() return 1 from then on.
    EXPECT_EQ(names.count(machine.region->tid), 1u);
    EXPECT_EQ(machine.region->name, names[machine.region->tid]);
    ++perCity[machine.region->tid];
    const auto id = machine.id.value_or("");
    int parsed = 0;
    // Parsing must stop exactly at the end of the text: for "12a" the pointer stays at the "a" and
    // the check fails. An empty or overflowing id can get through here, but leaves parsed at 0.
    EXPECT_EQ(std::from_chars(id.data(), id.data() + id.size(), parsed).ptr, id.data() + id.size())
        << "the client converts the id to an integer";
    // Catches what the pointer check lets through: empty, overflowing, zero and negative ids.
    EXPECT_GT(parsed, 0);
    EXPECT_TRUE(ids.insert(id).second) << "duplicate id";
    EXPECT_TRUE(numbers.insert(machine.externalNumber).second) << "duplicate number";
    EXPECT_TRUE(HasCyrillic(machine.address.value_or(""))) << machine.address.value_or("");
    EXPECT_GT(machine.waterCost, 0);
    EXPECT_EQ(machine.distance, 0) << "only the near query measures distances";
  }
  // A city enters perCity with its first machine, so equal sizes mean that no city was left
  // without one.
  EXPECT_EQ(perCity.size(), regions.size()) << "every city has machines";

  // The data is the same on every run: the same first machine.
  Restart();
  // The token from before the restart is used again, so the sign-in has to outlive the server
  // process as well.
  const auto again = AllMachines(token);
  ASSERT_EQ(again.size(), machines.size());
  EXPECT_EQ(again.front(), machines.front());
}

// A network's worth of machines: spread evenly over the cities, every number and id still unique,
// the list ordered by number, and the near query still finds machines around a city centre.
class ScaledMachinesTest : public DevServerTest {
 protected:
  // The count here must match the 2503 in the test below. It is a prime number, so it cannot
  // divide evenly over several cities and the remainder is tested too.
  std::vector<std::string> ServerArgs() const override { return {"--machines", "2503"}; }
};

TEST_F(ScaledMachinesTest, TheSeedSizeIsSpreadOverTheCitiesWithUniqueNumbers) {
  const auto token = SignIn();
  const auto regions =
      FromJson<Regions>(Http().Get("/api/v1/regions", {"token: " + token}).body).regions;
  ASSERT_FALSE(regions.empty());
  const auto machines = AllMachines(token);
  ASSERT_EQ(machines.size(), 2503u);
  std::map<int, std::size_t> perCity;
  std::set<std::string> ids;
  std::set<int> numbers;
  for (std::size_t i = 0; i < machines.size(); ++i) {
    ++perCity[machines[i].region->tid];
    EXPECT_TRUE(ids.insert(machines[i].id.value_or("")).second);
    EXPECT_TRUE(numbers.insert(machines[i].externalNumber).second);
    // The first machine has no predecessor to compare with. From the second on, the strict
    // comparison rules out equal numbers as well as a wrong order.
    if (i > 0) {
      EXPECT_LT(machines[i - 1].externalNumber, machines[i].externalNumber);
    }
  }
  ASSERT_EQ(perCity.size(), regions.size());
  // Integer division gives the smaller share. With six cities, 2503 / 6 is 417, so one city would
  // hold 418 and the other five 417.
  const std::size_t even = 2503 / regions.size();
  for (const auto& [tid, count] : perCity) {
    EXPECT_TRUE(count == even || count == even + 1) << "city " << tid << ": " << count;
  }
  // Perm's centre, as the seed places it: a dense city has machines within the radius.
  const auto near =
      Http().Get("/api/v1/vodomats/near/?lat=58.0105&lng=56.2502", {"token: " + token});
  ASSERT_EQ(near.status, 200);
  EXPECT_GT(FromJson<Vodomats>(near.body).vodomats.size(), 10u);
}

TEST_F(MachinesTest, NearQueryListsMachinesWithinFiveKilometresNearestFirst) {
  const auto token = SignIn();
  const auto all = AllMachines(token);
  // A point of Perm near its centre.
  const double lat = 58.0105, lon = 56.2502;

  // The address must work with and without the slash before the query.
  for (const std::string path : {"/api/v1/vodomats/near/", "/api/v1/vodomats/near"}) {
    SCOPED_TRACE(path);
    const auto reply = Http().Get(path + "?lat=58.0105&lng=56.2502", {"token: " + token});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto near = FromJson<Vodomats>(reply.body).vodomats;
    ASSERT_FALSE(near.empty());

    std::set<std::string> listed;
    // Below any real distance, so the first machine passes even at 0 metres.
    int previous = -1;
    for (const auto& machine : near) {
      SCOPED_TRACE(machine.id.value_or("?"));
      EXPECT_GE(machine.distance, previous) << "nearest first";
      previous = machine.distance;
      EXPECT_LE(machine.distance, 5000);
      // One metre of tolerance leaves room for rounding in the reported distance.
      EXPECT_NEAR(machine.distance, Metres(lat, lon, machine.map_lat, machine.map_lon), 1.0);
      listed.insert(machine.id.value_or(""));
    }
    // Nothing within the circle is left out.
    for (const auto& machine : all) {
      const double metres = Metres(lat, lon, machine.map_lat, machine.map_lon);
      // Machines within a metre of the 5000 metre edge are not judged, since rounding may put them
      // on either side: one at 4999.6 may be listed or not, but one at 4998 must be.
      if (metres < 4999) {
        EXPECT_EQ(listed.count(machine.id.value_or("")), 1u) << metres;
      }
      if (metres > 5001) {
        EXPECT_EQ(listed.count(machine.id.value_or("")), 0u) << metres;
      }
    }
  }
}

TEST_F(MachinesTest, NearQueryFarFromEveryCityIsEmpty) {
  const auto token = SignIn();
  const auto reply = Http().Get("/api/v1/vodomats/near/?lat=0&lng=0", {"token: " + token});
  // No machine nearby is an ordinary answer, a 200 with an empty list, not an error.
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(FromJson<Vodomats>(reply.body).vodomats.empty());
}

TEST_F(MachinesTest, PriceIsTheMachinesTariffAsBareText) {
  const auto token = SignIn();
  const auto machine = AllMachines(token).at(3);
  const auto query = "?id=" + machine.id.value_or("") +
                     "&city=" + std::to_string(machine.region.value_or(Region{}).tid);
  const auto reply = Http().Get("/api/v1/water/price" + query, {"token: " + token});
  ASSERT_EQ(reply.status, 200) << reply.body;
  float price = 0;
  const auto* end = reply.body.data() + reply.body.size();
  // The number must fill the whole body: quotes, a unit or a line break would leave the pointer
  // short of the end.
  ASSERT_EQ(std::from_chars(reply.body.data(), end, price).ptr, end) << reply.body;
  EXPECT_FLOAT_EQ(price, machine.waterCost);

  // Picks a different city in the range 1 to 6: 5 becomes 6, and 6 wraps to 1. The machine does
  // not belong to it, so the price must not be found.
  const auto otherCity = "?id=" + machine.id.value_or("") +
                         "&city=" + std::to_string(machine.region.value_or(Region{}).tid % 6 + 1);
  EXPECT_EQ(Http().Get("/api/v1/water/price" + otherCity, {"token: " + token}).status, 404);
}

}  // namespace
}  // namespace rorizar::devserver_test
