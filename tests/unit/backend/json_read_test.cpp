/*
 * Reads JSON texts over account and machine records and compares the outcome with a record or
 * error message built by hand. Two entry points are exercised: one applies a text to an existing
 * record, the other starts from a newly constructed one, whose defaults come from process-wide
 * settings. Successful readings must merge objects, replace arrays and leave unsent fields alone.
 * Failed ones must throw with a precise message and leave the record as it was, so most tests
 * build the same signed-in session twice, read over one copy and compare it with the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/json_written_form.hpp"
#include "backend/record_defaults.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_printer.hpp"

namespace rorizar {
namespace {

class JsonReadTest : public ::testing::Test {
 protected:
  // The defaults are static and outlive a test. Without this reset, the token set by one test
  // would appear in records constructed by later ones.
  void TearDown() override { RecordDefaults::Set("", ""); }

  // A signed-in session with something in every part a reply could touch.
  static UserInfo SignedIn() {
    // A new session already holds a user, so the lines below can go through the pointer without
    // creating one.
    UserInfo session;
    session.access_token = "token-1";
    session.user->phone = "79001234567";
    session.user->fullname = "Анна";
    session.user->region = Region{7, "Пермь-2"};
    // 12.5 has an exact float value, so whole records can be compared with plain equality.
    session.user->pointsCount = 12.5f;
    session.user->cards = std::vector<Card>{{"**** 1111", "b-1"}, {"**** 2222", "b-2"}};
    return session;
  }
};

TEST_F(JsonReadTest, AReplyWithOnlyTheUserKeepsTheTokenAndTheUnsentUserFields) {
  UserInfo session = SignedIn();

  // The user object is merged into the existing one: phone, region and cards are not in the text
  // and must survive, and so must the token outside it.
  FromJsonOverwrite(R"({"user":{"fullname":"Борис","pointsCount":3}})", session);

  UserInfo expected = SignedIn();
  expected.user->fullname = "Борис";
  expected.user->pointsCount = 3;
  EXPECT_EQ(session, expected);
}

// An empty string is a value that was sent, unlike a missing key, which keeps the old token, or
// null, which makes the field absent.
TEST_F(JsonReadTest, AnEmptyTokenClearsTheTokenAndNothingElse) {
  UserInfo session = SignedIn();

  FromJsonOverwrite(R"({"access_token":""})", session);

  UserInfo expected = SignedIn();
  expected.access_token = "";
  EXPECT_EQ(session, expected);
}

TEST_F(JsonReadTest, ALoginReplyWithoutRegionOrTokenKeepsTheConstructorDefaults) {
  // This must come before the readings, because FromJson starts from a new record and the text
  // then overwrites only what it names.
  RecordDefaults::Set("layout-token", "");

  const UserInfo noRegion =
      FromJson<UserInfo>(R"({"access_token":"t-9","user":{"phone":"79001234567"}})");
  ASSERT_TRUE(noRegion.user->region.has_value());
  EXPECT_EQ(*noRegion.user->region, (Region{5, "Пермь"}));
  EXPECT_EQ(noRegion.access_token, "t-9");

  const UserInfo noToken = FromJson<UserInfo>(R"({"user":{"phone":"79001234567"}})");
  // With no token in the text the default stays, whereas the first reading replaced the same
  // default with "t-9".
  EXPECT_EQ(noToken.access_token, "layout-token");
  EXPECT_EQ(noToken.user->phone, "79001234567");
}

TEST_F(JsonReadTest, ANestedObjectAppliesToTheNestedRecordMemberByMember) {
  // Into a new session the object meets the customer's default city; into a machine, whose city
  // has no default, it meets an empty one.
  EXPECT_EQ(FromJson<UserInfo>(R"({"user":{"region":{"tid":9}}})").user->region,
            (Region{9, "Пермь"}));
  const Vodomats machines = FromJson<Vodomats>(R"({"vodomats":[{"region":{"tid":9}}]})");
  ASSERT_EQ(machines.vodomats.size(), 1u);
  // The name stays absent because only tid was sent and a machine's region starts with nothing to
  // keep.
  EXPECT_EQ(machines.vodomats[0].region, (Region{9, std::nullopt}));
}

// Objects merge but arrays do not. The new card takes the place of both old ones and inherits
// nothing from the card formerly at its index, so its second field is absent rather than "b-1".
TEST_F(JsonReadTest, AnArrayReplacesTheWholeList) {
  UserInfo session = SignedIn();
  FromJsonOverwrite(R"({"user":{"cards":[{"mask":"**** 3333"}]}})", session);
  ASSERT_TRUE(session.user->cards.has_value());
  EXPECT_EQ(*session.user->cards, (std::vector<Card>{{"**** 3333", std::nullopt}}));

  FromJsonOverwrite(R"({"user":{"cards":[]}})", session);
  // An empty array leaves a list that is present and has no elements, which differs from null,
  // where the list itself becomes absent.
  EXPECT_EQ(session.user->cards, std::vector<Card>{});
}

TEST_F(JsonReadTest, NullMakesAFieldAbsentOrEmpty) {
  struct Case {
    const char* text;
    std::function<void(UserInfo&)> expectedChange;
  };
  // Each text is paired with the same change made directly on a second session, so comparing whole
  // records also shows that null touched no other field.
  const Case cases[] = {
      {R"({"access_token":null})", [](UserInfo& s) { s.access_token.reset(); }},
      {R"({"user":null})", [](UserInfo& s) { s.user.reset(); }},
      {R"({"user":{"region":null}})", [](UserInfo& s) { s.user->region.reset(); }},
      {R"({"user":{"fullname":null}})", [](UserInfo& s) { s.user->fullname.reset(); }},
      {R"({"user":{"cards":null}})", [](UserInfo& s) { s.user->cards.reset(); }},
      {R"({"user":{"pointsCount":null,"firstTime":null,"code":null}})",
       [](UserInfo& s) {
         // These three fields cannot be absent, so null gives them zero or false. The points go
         // from 12.5 to 0, which shows that null is applied and not skipped.
         s.user->pointsCount = 0;
         s.user->firstTime = false;
         s.user->code = 0;
       }},
  };
  for (const auto& c : cases) {
    UserInfo session = SignedIn();
    FromJsonOverwrite(c.text, session);
    UserInfo expected = SignedIn();
    c.expectedChange(expected);
    EXPECT_EQ(session, expected) << c.text;
  }

  Vodomats machines;
  // The list is filled first, since a list that began empty would pass the check below even if
  // null were ignored.
  machines.vodomats.resize(2);
  FromJsonOverwrite(R"({"vodomats":null})", machines);
  EXPECT_TRUE(machines.vodomats.empty());
}

// Keys must match exactly: "Fullname" differs from the field by one capital and "access_token " by
// one blank, so both count as unknown and change nothing.
TEST_F(JsonReadTest, UnknownKeysAreSkippedWhateverTheyHold) {
  UserInfo session = SignedIn();
  FromJsonOverwrite(
      R"({"status":"ok","user":{"extra":{"deep":[1,{"x":null}]},"Fullname":"case differs"},)"
      R"("access_token ":"trailing blank"})",
      session);
  EXPECT_EQ(session, SignedIn());
}

TEST_F(JsonReadTest, KeysInAnyOrderAndRepeatedKeysApplyInTextOrder) {
  const Rorizar machine = FromJson<Rorizar>(
      R"({"waterCost":4.5,"id":"17","externalNumber":3,"map_lon":56.25,"id":"18",)"
      R"("map_lat":58.01,"address":"ул. Мира, 1","region":{"name":"Пермь","tid":5}})");
  EXPECT_EQ(machine.waterCost, 4.5f);
  // The id appears twice, "17" and later "18"; values are applied as they are met, so the last one
  // stays.
  EXPECT_EQ(machine.id, "18");
  EXPECT_EQ(machine.externalNumber, 3);
  EXPECT_EQ(machine.map_lon, 56.25);
  EXPECT_EQ(machine.map_lat, 58.01);
  EXPECT_EQ(machine.address, "ул. Мира, 1");
  EXPECT_EQ(machine.region, (Region{5, "Пермь"}));
}

TEST_F(JsonReadTest, NumbersAtTheEdgesOfTheirTypes) {
  EXPECT_EQ(FromJson<Points>(R"({"points":2147483647})").points, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int expression.
  EXPECT_EQ(FromJson<Points>(R"({"points":-2147483648})").points, -2147483647 - 1);
  // This is the largest float written out as a double, so it must be accepted. At the other end,
  // 1e-60 is too small for a float and becomes 0 without an error.
  EXPECT_EQ(FromJson<Order>(R"({"amount":3.4028234663852886e38})").amount,
            std::numeric_limits<float>::max());
  EXPECT_EQ(FromJson<Order>(R"({"amount":7})").amount, 7.0f);
  EXPECT_EQ(FromJson<Order>(R"({"amount":1e-60})").amount, 0.0f);
  EXPECT_EQ(FromJson<Rorizar>(R"({"map_lat":-5})").map_lat, -5.0);
}

// Every failing reading: the message names the path of the offending value, and the record read
// over is left exactly as it was.
TEST_F(JsonReadTest, AValueOfTheWrongTypeOrRangeFailsWithItsPathAndChangesNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The integers include the first value past each 32-bit limit and one that needs all 64 unsigned
  // bits, which must still be printed correctly. 3.5e38 fits a double but exceeds the float
  // maximum of about 3.4e38. The "changed first" texts put a good value before or after the bad
  // one, so a reader that stored fields as it went would leave a trace.
  const Case cases[] = {
      {R"({"user":{"region":{"tid":"5"}}})",
       "user.region.tid: expected an integer, found a string"},
      {R"({"user":{"code":1.5}})",
       "user.code: expected an integer, found a number with a fraction or an exponent"},
      {R"({"user":{"code":2147483648}})",
       "user.code: integer 2147483648 is outside the 32-bit range"},
      {R"({"user":{"code":-2147483649}})",
       "user.code: integer -2147483649 is outside the 32-bit range"},
      {R"({"user":{"code":18446744073709551615}})",
       "user.code: integer 18446744073709551615 is outside the 32-bit range"},
      {R"({"user":{"pointsCount":3.5e38}})",
       "user.pointsCount: number 3.5e+38 is too large for a float"},
      {R"({"user":{"pointsCount":"12"}})", "user.pointsCount: expected a number, found a string"},
      {R"({"user":{"firstTime":1}})", "user.firstTime: expected true or false, found an integer"},
      {R"({"user":{"cards":{}}})", "user.cards: expected an array, found an object"},
      {R"({"user":{"cards":[{"mask":"1"},{"mask":2}]}})",
       "user.cards[1].mask: expected a string, found an integer"},
      {R"({"user":{"cards":[null]}})", "user.cards[0]: expected an object, found null"},
      {R"({"user":[]})", "user: expected an object, found an array"},
      {R"({"access_token":true,"user":{"fullname":"changed first"}})",
       "access_token: expected a string, found true or false"},
      {R"({"user":{"fullname":"changed first"},"access_token":7})",
       "access_token: expected a string, found an integer"},
      {R"([{"access_token":"x"}])", "top level: expected an object, found an array"},
      {R"("text")", "top level: expected an object, found a string"},
  };
  for (const auto& c : cases) {
    UserInfo session = SignedIn();
    try {
      FromJsonOverwrite(c.text, session);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "read without error: " << c.text;
    } catch (const JsonError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.text;
    }
    EXPECT_EQ(session, SignedIn()) << c.text;
    // The same text must also fail when read into a new record, not only over a filled one.
    EXPECT_THROW((void)FromJson<UserInfo>(c.text), JsonError) << c.text;
  }
}

TEST_F(JsonReadTest, PathsThroughListsOfMachines) {
  try {
    (void)FromJson<Vodomats>(R"({"vodomats":[{},{},{"region":{"tid":1,"name":false}}]})");
    FAIL() << "read without error";
  } catch (const JsonError& error) {
    // Indexes count from zero, and the two empty objects before the bad one are valid machines, so
    // the path names element 2.
    EXPECT_STREQ(error.what(), "vodomats[2].region.name: expected a string, found true or false");
  }
}

TEST_F(JsonReadTest, EveryCutOfAValidTextFailsAsInvalidJsonAndChangesNothing) {
  UserInfo reply = SignedIn();
  reply.access_token = "token-2";
  // The quotes have to be escaped in the text, so some of the cuts fall inside an escape sequence.
  reply.user->fullname = "Вера \"В.\"";
  const std::string text = ToJson(reply);
  for (std::size_t length = 0; length < text.size(); ++length) {
    UserInfo session = SignedIn();
    try {
      // The view ends at the cut, but the rest of the valid text follows it in memory. A reader
      // that ignored the length would find a complete object and succeed.
      FromJsonOverwrite(std::string_view(text).substr(0, length), session);
      ADD_FAILURE() << "read without error: " << text.substr(0, length);
    } catch (const JsonError& error) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the message depends on where the cut fell.
      EXPECT_EQ(std::string(error.what()).rfind("invalid JSON: ", 0), 0u) << error.what();
    }
    EXPECT_EQ(session, SignedIn()) << "cut at " << length;
  }
  UserInfo session = SignedIn();
  FromJsonOverwrite(text, session);
  EXPECT_EQ(session, WrittenForm(reply));
}

TEST_F(JsonReadTest, TextThatIsNotJson) {
  struct Case {
    std::string text;
    const char* messageStart;
  };
  // Only the empty text has its full message checked; the others need just the prefix. 1e400
  // belongs here and not with the range errors because it is too large even for a double, so the
  // text is refused before any field is considered.
  const Case cases[] = {
      {"", "invalid JSON: the text is empty"},
      {"   ", "invalid JSON: "},
      {"wrong phone or code", "invalid JSON: "},
      {R"({"access_token":"a",})", "invalid JSON: "},
      {R"({"access_token":'a'})", "invalid JSON: "},
      {"{\"access_token\":\"\xFF\"}", "invalid JSON: "},  // not UTF-8
      {R"({"a":1} {"b":2})", "invalid JSON: "},
      {R"({"user":{"pointsCount":1e400}})", "invalid JSON: "},
  };
  for (const auto& c : cases) {
    UserInfo session = SignedIn();
    try {
      FromJsonOverwrite(c.text, session);
      ADD_FAILURE() << "read without error: " << c.text;
    } catch (const JsonError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.messageStart, 0), 0u)
          << c.text << " -> " << error.what();
    }
    EXPECT_EQ(session, SignedIn()) << c.text;
  }
}

// The brackets balance in all three texts, so depth alone can be the reason for refusal. The
// nesting is tried at the top level, under an unknown key and under a known one, because a limit
// kept only while filling fields would miss the first two.
TEST_F(JsonReadTest, TenThousandLevelsOfNestingFailCleanlyWhereverTheyAre) {
  const std::string arrays = std::string(10'000, '[') + std::string(10'000, ']');
  std::string objects;
  for (int i = 0; i < 10'000; ++i) objects += R"({"user":)";
  objects += "{}" + std::string(10'000, '}');

  for (const std::string& text : {arrays, R"({"ignored":)" + arrays + "}", objects}) {
    UserInfo session = SignedIn();
    try {
      FromJsonOverwrite(text, session);
      ADD_FAILURE() << "read without error";
    } catch (const JsonError& error) {
      EXPECT_STREQ(error.what(), "invalid JSON: objects and arrays nested deeper than 1024 levels");
    }
    EXPECT_EQ(session, SignedIn());
  }

  // Below the limit, nesting under a key that names no field is skipped without being walked.
  const std::string allowed = std::string(1000, '[') + std::string(1000, ']');
  // The 1000 arrays plus the enclosing object make 1001 levels, under the limit of 1024. The token
  // after them shows that reading resumes at the right place.
  UserInfo session = SignedIn();
  FromJsonOverwrite(R"({"ignored":)" + allowed + R"(,"access_token":"t-3"})", session);
  EXPECT_EQ(session.access_token, "t-3");
}

TEST_F(JsonReadTest, FiftyMegabyteArrays) {
  constexpr std::size_t kBytes = 50u << 20;
  const std::string machine =
      R"({"map_lat":58.0105,"map_lon":56.2502,"address":"Пермь, ул. Ленина, 10",)"
      R"("region":{"tid":5,"name":"Пермь"},"id":"1001","externalNumber":1001,"distance":0,)"
      R"("waterCost":4.5})";
  std::string list = R"({"vodomats":[)";
  std::size_t count = 0;
  // Stops at the first length of 50 MiB or more, so the number of machines is counted here rather
  // than known beforehand. The same counter leaves out the comma before the first one.
  while (list.size() < kBytes) {
    if (count++ != 0) list += ',';
    list += machine;
  }
  list += "]}";

  const Vodomats machines = FromJson<Vodomats>(list);
  ASSERT_EQ(machines.vodomats.size(), count);
  // The last element is compared with the same machine read alone, which shows that values are
  // still right at the far end of the text.
  EXPECT_EQ(machines.vodomats.back(), FromJson<Rorizar>(machine));

  // The same size where an object is expected, and as a list whose elements are not machines.
  std::string numbers = "[";
  while (numbers.size() < kBytes) numbers += "123456789,";
  // The loop leaves a trailing comma, so a final 0 is needed to make the array valid JSON;
  // otherwise the readings would fail as bad syntax instead of wrong type.
  numbers += "0]";
  Vodomats held = machines;
  try {
    FromJsonOverwrite(numbers, held);
    FAIL() << "an array was read as a record";
  } catch (const JsonError& error) {
    EXPECT_STREQ(error.what(), "top level: expected an object, found an array");
  }
  try {
    FromJsonOverwrite(R"({"vodomats":)" + numbers + "}", held);
    FAIL() << "numbers were read as machines";
  } catch (const JsonError& error) {
    EXPECT_STREQ(error.what(), "vodomats[0]: expected an object, found an integer");
  }
  // Both failed readings were aimed at this filled list, so an unchanged size shows that neither
  // cleared nor shortened it.
  EXPECT_EQ(held.vodomats.size(), count);

  // A reading after the large ones still works on the same thread.
  EXPECT_EQ(FromJson<Points>(R"({"points":3})").points, 3);
}

}  // namespace
}  // namespace rorizar
