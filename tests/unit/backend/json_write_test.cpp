/*
 * Pins the exact text ToJson produces: key order, defaults, absent values, numbers, escapes and
 * the error for values JSON cannot hold. Whole records are compared with literal text, and most
 * number and string cases are also read back through FromJson to show that the text loses nothing.
 * Numbers are further checked in bulk by calling the append functions directly and comparing with
 * std::to_chars on a fixed pseudo-random sequence. Tests that change the process-wide record
 * defaults rely on the fixture to clear them afterwards.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "backend/json.hpp"
#include "backend/record_defaults.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_printer.hpp"

namespace rorizar {
namespace {

class JsonWriteTest : public ::testing::Test {
 protected:
  // RecordDefaults outlives a test, so without this reset a configured token or phone would show
  // up in the User{} and UserInfo{} texts that other tests compare.
  void TearDown() override { RecordDefaults::Set("", ""); }
};

TEST_F(JsonWriteTest, AFreshUserListsEveryFieldInOrderWithItsDefault) {
  EXPECT_EQ(ToJson(User{}),
            R"({"phone":"","region":{"tid":5,"name":"Пермь"},"birthday":"","gender":"",)"
            R"("fullname":"","email":"","tel_support":"","vk_support":"","fb_support":"",)"
            R"("in_support":"","firstTime":true,"pointsCount":0,"code":0,"smsMailing":false,)"
            R"("emailMailing":false,"cards":[]})");
}

TEST_F(JsonWriteTest, AFreshSessionCarriesTheConfiguredTokenAndPhone) {
  RecordDefaults::Set("layout-token", "79001234567");
  const std::string text = ToJson(UserInfo{});
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // rest of the user is left to the test above.
  EXPECT_EQ(text.rfind(R"({"access_token":"layout-token","user":{"phone":"79001234567",)", 0), 0u)
      << text;
}

TEST_F(JsonWriteTest, AbsenceIsWrittenAsTheEmptyValueNeverAsNull) {
  UserInfo session;
  session.access_token.reset();
  session.user.reset();
  Rorizar machine;
  machine.map_lat = 58.0105;
  machine.map_lon = 56.2502;
  BuyResp reply;

  // An absent user is written as a whole fresh User, region 5 included, while the absent region of
  // the machine below is written with tid 0 and an empty name.
  EXPECT_EQ(ToJson(session), R"({"access_token":"","user":)" + ToJson(User{}) + "}");
  EXPECT_EQ(ToJson(machine),
            R"({"map_lat":58.0105,"map_lon":56.2502,"address":"","region":{"tid":0,"name":""},)"
            R"("id":"","externalNumber":0,"distance":0,"waterCost":0})");
  EXPECT_EQ(ToJson(reply),
            R"({"order":{"id":0,"amount":0,"payStatus":"","waterStatus":"","pointsCount":0,)"
            R"("created":"","useBonus":false,"bonusCount":0,"volume":0}})");
}

TEST_F(JsonWriteTest, ListsOfRecordsAreArraysOfObjects) {
  Stocks stocks;
  stocks.articles.push_back({"Акция", "Текст", "https://img.example/1.jpg"});
  stocks.banners.push_back({"https://img.example/b.png", "https://example.org/"});
  stocks.banners.push_back({});
  EXPECT_EQ(
      ToJson(stocks),
      R"({"articles":[{"title":"Акция","body":"Текст","imgUrl":"https://img.example/1.jpg"}],)"
      R"("banners":[{"imgUrl":"https://img.example/b.png","bannerUrl":"https://example.org/"},)"
      R"({"imgUrl":"","bannerUrl":""}]})");
}

TEST_F(JsonWriteTest, NumbersTakeTheirShortestRoundTripText) {
  struct FloatCase {
    float value;
    const char* text;
  };
  const FloatCase floats[] = {
      {2.5f, "2.5"},
      {5.0f, "5"},
      {0.1f, "0.1"},
      {-0.0f, "-0.0"},
      {1e20f, "1e+20"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const auto& c : floats) {
    Order order;
    order.amount = c.value;
    const std::string text = ToJson(order);
    // The comma after the number pins its end: without it, an expected 2.5 would also be found in
    // 2.55.
    EXPECT_NE(text.find(std::string(R"("amount":)") + c.text + ","), std::string::npos) << text;
    const float back = FromJson<Order>(text).amount;
    // The bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
  }

  struct DoubleCase {
    double value;
    const char* text;
  };
  const DoubleCase doubles[] = {
      {58.0105, "58.0105"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-90, "-90"},
      {1e300, "1e+300"},
      // Whole numbers of 2^63 and beyond in digits are integers no reader can hold: a machine
      // stored with such a coordinate was lost at the next start.
      {1.2345678901234568e20, "1.2345678901234568e+20"},
      {-1.2345678901234568e20, "-1.2345678901234568e+20"},
      {0x1p63, "9.223372036854776e+18"},
      {0x1p64, "1.8446744073709552e+19"},
      {std::nextafter(0x1p63, 0.0), nullptr},  // below 2^63: any text, as long as it reads back
  };
  for (const auto& c : doubles) {
    Rorizar machine;
    machine.map_lat = c.value;
    const std::string text = ToJson(machine);
    // A null text means that the spelling is left open, and only the value read back below is
    // checked.
    if (c.text != nullptr) {
      EXPECT_EQ(text.rfind(std::string(R"({"map_lat":)") + c.text + ",", 0), 0u) << text;
    }
    EXPECT_EQ(FromJson<Rorizar>(text).map_lat, c.value) << text;
  }
}

// Writing takes a quicker road than std::to_chars for most numbers; whichever road a number
// takes, the text must be exactly what to_chars writes.
template <class F>
std::string WrittenNumber(F value) {
  json_detail::JsonOutput out;
  if constexpr (std::is_same_v<F, float>) {
    json_detail::AppendFloat(out, value, json_detail::JsonPath{});
  } else {
    json_detail::AppendDouble(out, value, json_detail::JsonPath{});
  }
  return std::move(out).Take();
}

template <class F>
std::string ToCharsText(F value) {
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so 64
  // leave room and the error code needs no check.
  char buffer[64];
  // Beyond 2^63 the exponent form is taken always (tested above).
  const auto result =
      std::fabs(static_cast<double>(value)) >= 0x1p63
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating NUL, so the end of the text comes from result.ptr.
  return std::string(buffer, result.ptr);
}

template <class F>
void ExpectToCharsText(F value) {
  if constexpr (std::is_same_v<F, float>) {
    if (std::fabs(value) == 7.038531e-26f) return;  // written with nine digits, tested below
  }
  // A failed ASSERT_EQ leaves only this helper, so the caller's loop goes on with its next value.
  // The hexfloat output identifies the failing value to the bit.
  ASSERT_EQ(WrittenNumber(value), ToCharsText(value)) << std::hexfloat << value;
}

TEST_F(JsonWriteTest, NumbersAreWrittenExactlyAsToCharsWritesThem) {
  std::mt19937_64 random(7);  // the engine's output is fixed by the standard
  // Keeps the top 53 bits of a draw and scales them by 2^-53, giving an exact double from 0 up to
  // but not including 1. A standard distribution would not do here, since its results may differ
  // between libraries even for the same engine.
  const auto unit = [&] { return static_cast<double>(random() >> 11) * 0x1.0p-53; };

  for (int i = 0; i < 200'000; ++i) {
    // Coordinates as the service keeps them, and with every digit of a double.
    const double microdegrees = std::round((unit() * 360 - 180) * 1e6) / 1e6;
    ExpectToCharsText(microdegrees);
    ExpectToCharsText(unit() * 360 - 180);
    // Any magnitude from 1e-5 to 1e10, with few or many digits.
    const double magnitude = std::pow(10.0, unit() * 15 - 5);
    ExpectToCharsText(magnitude);
    // Two decimals at most; a magnitude below 0.005 rounds to 0, so plain zero is covered as well.
    ExpectToCharsText(std::round(magnitude * 100) / 100);
    ExpectToCharsText(static_cast<double>(random() % 2'000'000) / 1000);
    // Floats: prices, amounts, points, and arbitrary bit patterns.
    ExpectToCharsText(static_cast<float>(random() % 100'000) / 100.0f);
    // Quarters are exact in binary, unlike most of the hundredths above, so these floats have
    // short exact texts.
    ExpectToCharsText(static_cast<float>(random() % 4000) / 4.0f);
    ExpectToCharsText(static_cast<float>(magnitude));
    const auto bits = static_cast<std::uint32_t>(random());
    const float any = std::bit_cast<float>(bits);
    // Infinity and NaN are refused by the writer. Zeros are skipped because negative zero is
    // written as -0.0, as tested above, where to_chars gives -0.
    if (std::isfinite(any) && any != 0) ExpectToCharsText(any);
  }
  for (const double value : {1.0, 10.0, 100000.0, 1000000.0, 123000.0, 0.001, 0.0001, 0.5, 1e9,
                             999999999.5, 1e-3, 0.00123, 5e-324, 1.7976931348623157e308}) {
    ExpectToCharsText(value);
    ExpectToCharsText(-value);
    // Narrowing 1.7976931348623157e308 would be out of range for a float, which is undefined
    // behaviour. 5e-324 passes the test and narrows to zero.
    if (std::fabs(value) <= std::numeric_limits<float>::max()) {
      ExpectToCharsText(static_cast<float>(value));
    }
  }
}

// Regression: the shortest text of this float, read as a double and then narrowed, named its
// neighbour, so the amount changed on every trip through the store.
TEST_F(JsonWriteTest, AFloatWhoseShortestTextDoesNotSurviveADoubleGetsNineDigits) {
  for (const float value : {7.038531e-26f, -7.038531e-26f}) {
    Order order;
    order.amount = value;
    const std::string text = ToJson(order);
    // Nine significant digits are enough to tell any two floats apart, which the shorter
    // 7.038531e-26 does not manage once it is read as a double first.
    EXPECT_NE(text.find(value > 0 ? R"("amount":7.03853069e-26,)" : R"("amount":-7.03853069e-26,)"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FromJson<Order>(text).amount),
              std::bit_cast<std::uint32_t>(value));
  }
}

TEST_F(JsonWriteTest, StringsAreEscapedAndUtf8PassesThrough) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"Пермь", "\"Пермь\""},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\xF0\x9F\x98\x80 \xE2\x80\xA8", "\"\xF0\x9F\x98\x80 \xE2\x80\xA8\""},
  };
  for (const auto& c : cases) {
    CardResp resp;
    resp.formUrl = c.value;
    EXPECT_EQ(ToJson(resp), R"({"formUrl":)" + c.written + "}");
    EXPECT_EQ(FromJson<CardResp>(ToJson(resp)).formUrl, c.value);
  }
}

TEST_F(JsonWriteTest, LongStringsComeBackWholeWhereverTheirPiecesFall) {
  // Long text is escaped piece by piece; pieces of odd lengths put every kind of character, and
  // the middle of multi-byte sequences, on every boundary.
  const std::string pieces[] = {"Ж",  "\xF0\x9F\x98\x80",     "\"",  "\\",
                                "\n", std::string(1, '\x01'), "abc", "\xE2\x82\xAC"};
  std::string text;
  // The index steps backwards through the pieces and slips by one every five steps: 0, 7, 6, 5, 4,
  // then 4, 3. Without i / 5 the eight pieces would repeat every 16 bytes, and all offsets that
  // are multiples of 4096 would meet the same character.
  for (std::size_t i = 0; text.size() < 40'000; ++i) text += pieces[(i * 7 + i / 5) % 8];
  Articles article;
  article.body = text;
  EXPECT_EQ(FromJson<Articles>(ToJson(article)).body, text);

  std::string broken = text;
  // Overwrites the last byte of each 4096-byte block. 0xFF never occurs in UTF-8, and where it
  // lands inside a multi-byte character it breaks the neighbouring bytes too.
  for (std::size_t at = 4095; at < broken.size(); at += 4096) broken[at] = '\xFF';
  article.body = broken;
  const std::string back = *FromJson<Articles>(ToJson(article)).body;
  // Only the presence of a replacement is checked, since how many appear depends on which
  // characters were hit; exact results are in the next test.
  EXPECT_NE(back.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(JsonWriteTest, BytesThatAreNotUtf8BecomeReplacementCharactersSoTheTextStaysReadable) {
  constexpr const char* kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string value;
    std::string expected;
  };
  // One replacement stands for each invalid byte, not for each broken sequence: ED A0 80 gives
  // three and F4 90 80 80 gives four. The first literal is split because \xFFb would be read as a
  // single hex escape.
  const Case cases[] = {
      {"a\xFF"
       "b",
       std::string("a") + kReplacement + "b"},
      {"\xD0", kReplacement},                                  // cut after the lead byte
      {"\xC0\xAF", std::string(kReplacement) + kReplacement},  // overlong '/'
      {"\xED\xA0\x80", std::string(kReplacement) + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80x", std::string(kReplacement) + kReplacement + kReplacement + kReplacement +
                                "x"},  // above U+10FFFF
      {"\xD0\x9F\x80\"", std::string("\xD0\x9F") + kReplacement + "\""},
  };
  for (const auto& c : cases) {
    Articles article;
    article.title = c.value;
    const std::string text = ToJson(article);
    Articles back;
    // An exception here would mean that the writer produced text its own reader refuses.
    ASSERT_NO_THROW(back = FromJson<Articles>(text)) << text;
    EXPECT_EQ(back.title, c.expected) << text;
  }
}

TEST_F(JsonWriteTest, InfinityAndNanCannotBeWrittenAndTheErrorNamesTheField) {
  Vodomats machines;
  // The first two machines keep writable default prices, so the index 2 in the message must come
  // from the position of the failing element, counted from zero.
  machines.vodomats.resize(3);
  machines.vodomats[2].waterCost = std::numeric_limits<float>::infinity();
  try {
    (void)ToJson(machines);
    FAIL() << "an infinite price was written";
  } catch (const JsonError& error) {
    EXPECT_STREQ(error.what(), "vodomats[2].waterCost: infinity and NaN have no JSON form");
  }

  Rorizar machine;
  machine.map_lon = std::nan("");
  EXPECT_THROW((void)ToJson(machine), JsonError);
}

}  // namespace
}  // namespace rorizar
