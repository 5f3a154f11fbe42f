/*
 * Sends records through ToJson and back, once for each type in samples::JsonRecords. Filled
 * samples must return equal, whether read into a new record or over an existing one. Default
 * records are compared with WrittenForm instead, because an absent field returns as the value it
 * was written as.
 */
#include <gtest/gtest.h>

#include <boost/mp11/algorithm.hpp>
#include <string>

#include "backend/json.hpp"
#include "backend/json_written_form.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_printer.hpp"
#include "tests/unit/backend/record_samples.hpp"

namespace rorizar {
namespace {

template <class T>
class JsonRoundTrip : public ::testing::Test {};

using Records = boost::mp11::mp_rename<samples::JsonRecords, ::testing::Types>;
TYPED_TEST_SUITE(JsonRoundTrip, Records);

TYPED_TEST(JsonRoundTrip, EveryFieldComesBackExactly) {
  // The seed shifts which sample each field gets: member m of a record takes seed + 3m, so with
  // seed 0 an int32 in third place takes index 6 % 5 = 1, the maximum.
  for (unsigned seed = 0; seed < 4; ++seed) {
    const TypeParam record = samples::Filled<TypeParam>(seed);
    const std::string text = ToJson(record);

    EXPECT_EQ(FromJson<TypeParam>(text), record) << text;
    TypeParam over{};
    FromJsonOverwrite(text, over);
    EXPECT_EQ(over, record) << text;
    EXPECT_EQ(ToJson(FromJson<TypeParam>(text)), text);
  }
}

TYPED_TEST(JsonRoundTrip, AFreshRecordComesBackInItsWrittenForm) {
  const TypeParam fresh{};
  const std::string text = ToJson(fresh);
  EXPECT_EQ(FromJson<TypeParam>(text), WrittenForm(fresh)) << text;
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST(JsonWrittenForm, AbsentFieldsComeBackPresentWithTheValueTheyWereWrittenAs) {
  Vodomats machines;
  machines.vodomats.resize(1);
  UserInfo session;
  session.access_token.reset();
  session.user->region.reset();

  const Vodomats machinesBack = FromJson<Vodomats>(ToJson(machines));
  const UserInfo sessionBack = FromJson<UserInfo>(ToJson(session));

  EXPECT_EQ(machinesBack.vodomats.at(0).region, (Region{0, ""}));
  EXPECT_EQ(machinesBack.vodomats.at(0).address, "");
  EXPECT_EQ(sessionBack.access_token, "");
  // A fresh User starts with region 5, so tid 0 here shows that the reset region was written as an
  // empty one and not as that default.
  EXPECT_EQ(sessionBack.user->region, (Region{0, ""}));
  EXPECT_EQ(sessionBack.user->cards, std::vector<Card>{});
  EXPECT_EQ(machinesBack, WrittenForm(machines));
  EXPECT_EQ(sessionBack, WrittenForm(session));
}

}  // namespace
}  // namespace rorizar
