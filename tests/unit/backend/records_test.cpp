/*
 * Checks the behaviour records have beyond holding fields: their defaults, the ordering of
 * machines, the unbind request made from a card, and an order's creation time and log output. The
 * clock and the log are passed in as fakes, so local time depends only on the offset a case
 * chooses and printed lines can be read back. Absence matters throughout, since an optional field
 * may be unset in memory and still be written or printed as empty text.
 */
#include "backend/records.hpp"
#include "tests/unit/backend/record_printer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "backend/json.hpp"
#include "backend/record_defaults.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/fakes/fixed_wall_clock.hpp"

namespace rorizar {
namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The defaults are process-wide; every test that sets them puts the empty ones back.
class RecordDefaultsTest : public ::testing::Test {
 protected:
  void TearDown() override { RecordDefaults::Set("", ""); }
};

TEST_F(RecordDefaultsTest, FreshRecordsHoldTheDefaultsOfTheMomentTheyAreMade) {
  // Made before Set and checked after it, so a record that looked its defaults up on reading would
  // fail here.
  const UserInfo before;
  RecordDefaults::Set("layout-token", "79001234567");
  const UserInfo after;

  EXPECT_EQ(before.access_token, "");
  EXPECT_EQ(before.user->phone, "");
  EXPECT_EQ(after.access_token, "layout-token");
  EXPECT_EQ(after.user->phone, "79001234567");
  EXPECT_EQ(User{}.phone, "79001234567");
}

TEST(UserDefaults, RegionFivePermFirstTimeAndNothingElseSet) {
  const User user;
  // The region is dereferenced next, which is undefined on an empty optional, so the test has to
  // stop here if it is absent.
  ASSERT_TRUE(user.region.has_value());
  EXPECT_EQ(user.region->tid, 5);
  EXPECT_EQ(user.region->name, "Пермь");
  EXPECT_TRUE(user.firstTime);
  // Absence is visible only in memory: the JSON text of a fresh user shows this field as an empty
  // string.
  EXPECT_FALSE(user.tel_support.has_value());
  EXPECT_FALSE(user.cards.has_value());
}

TEST(SharedRecordLists, StartEmpty) {
  EXPECT_TRUE(Vodomats{}.vodomats.empty());
  EXPECT_TRUE(Orders{}.orders.empty());
  EXPECT_TRUE(Regions{}.regions.empty());
  EXPECT_TRUE(Stocks{}.articles.empty());
  EXPECT_TRUE(Stocks{}.banners.empty());
  EXPECT_TRUE(Cards{}.cards.empty());
}

TEST(RorizarCompareTo, OrdersByExternalNumberAndAfterAnAbsentMachine) {
  struct Case {
    std::int32_t self;
    std::int32_t other;
    int expected;
  };
  // The extremes guard against comparing by subtraction, which overflows.
  const Case cases[] = {
      {1, 2, -1}, {2, 1, 1}, {7, 7, 0}, {-3, 3, -1}, {kIntMin, kIntMax, -1}, {kIntMax, kIntMin, 1},
  };
  for (const auto& c : cases) {
    Rorizar self;
    self.externalNumber = c.self;
    Rorizar other;
    other.externalNumber = c.other;
    // Exactly -1, 0 or 1 is expected, not just the sign. With subtraction, kIntMin - kIntMax would
    // wrap to 1 in 32 bits and put the smaller number last.
    EXPECT_EQ(self.CompareTo(&other), c.expected) << c.self << " vs " << c.other;
  }
  EXPECT_EQ(Rorizar{}.CompareTo(nullptr), 1);
}

TEST(CardUnbind, CarriesTheBindingIdAndIsWrittenAsItsOnlyKey) {
  Card card;
  card.mask = "4276 **** **** 1234";
  card.bindingId = "b-42";

  EXPECT_EQ(ToJson(card.Unbind()), R"({"cardBindingId":"b-42"})");
  // Building the request from the card directly must give the same id as Unbind.
  EXPECT_EQ(UnbindCadrd(card).cardBindingId, "b-42");
}

TEST(CardUnbind, ACardWithoutBindingGivesAnAbsentOneWrittenEmpty) {
  const UnbindCadrd unbind = Card{}.Unbind();
  EXPECT_FALSE(unbind.cardBindingId.has_value());
  EXPECT_EQ(ToJson(unbind), R"({"cardBindingId":""})");
}

TEST(OrderGetTimeCreated, SecondsSinceTheEpochInLocalTime) {
  struct Case {
    const char* created;
    std::int32_t utcOffset;
    DateTime expected;
  };
  // The offset is added in seconds: 3 * 3600 moves 12:26:40 to 15:26:40. A fraction goes to the
  // last field in milliseconds, so .5 gives 500, and -1 counts back across the epoch to the last
  // second of 1969.
  const Case cases[] = {
      {"0", 0, {1970, 1, 1, 0, 0, 0, 0}},
      {"1600000000", 0, {2020, 9, 13, 12, 26, 40, 0}},
      {"1600000000", 3 * 3600, {2020, 9, 13, 15, 26, 40, 0}},
      {"1600000000.5", 0, {2020, 9, 13, 12, 26, 40, 500}},
      {"-1", 0, {1969, 12, 31, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    const fakes::FixedWallClock clock(0, c.utcOffset);
    Order order;
    order.created = c.created;
    EXPECT_EQ(order.GetTimeCreated(clock), c.expected)
        << "created " << c.created << " offset " << c.utcOffset;
  }
}

TEST(OrderGetTimeCreated, RefusesACreationTimeThatIsNotANumber) {
  const fakes::FixedWallClock clock;
  // The last value begins with a valid number, so a parser that stopped at the comma and returned
  // 12 would fail the test.
  for (const std::optional<std::string>& created :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("yesterday"), std::optional<std::string>("12,5")}) {
    Order order;
    order.created = created;
    EXPECT_THROW(order.GetTimeCreated(clock), std::invalid_argument)
        << created.value_or("<absent>");
  }
}

TEST(OrderPrintOrder, WritesOneLineWithTheNumbersInTheirShortText) {
  Order order;
  order.amount = 30.5f;
  order.pointsCount = 2;
  order.created = "1600000000";
  order.volume = 19;
  // Set only to show that it stays out of the line compared below.
  order.payStatus = "not printed";
  fakes::FakeLog log;

  order.PrintOrder(log);

  const auto lines = log.Lines();
  // Guards the access to lines[0]; the line breaks inside the message must not split it into
  // several log entries.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, LogLevel::Info);
  EXPECT_EQ(lines[0].second,
            "//ORDER DATA DEBUG PRINT\namount: 30.5\npointsCount: 2\ncreated: 1600000000\n"
            "volume: 19");
}

TEST(OrderPrintOrder, AnAbsentCreationTimePrintsEmpty) {
  fakes::FakeLog log;
  Order{}.PrintOrder(log);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].second,
            "//ORDER DATA DEBUG PRINT\namount: 0\npointsCount: 0\ncreated: \nvolume: 0");
}

}  // namespace
}  // namespace rorizar
