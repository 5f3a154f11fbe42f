// The fast reader must take exactly what the reference reader takes and give the same record; a
// text it refuses goes to the reference reader, which then either reads it the same way or says
// why not. Each case is run for several record types, over a fresh record and over a filled one.

#include <boost/mp11/algorithm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "backend/json.hpp"
#include "backend/json_fast_read.hpp"
#include "backend/records.hpp"
#include "tests/unit/backend/record_samples.hpp"

namespace rorizar {
namespace {

struct Outcome {
  std::optional<std::string> written;  // the record read, as text; none on failure
  std::string error;
};

template <class T>
Outcome Reference(std::string_view text, T record) {
  try {
    const json_detail::Document document(text);
    json_detail::ReadRecord(document.Root(), record, json_detail::JsonPath{});
    return {ToJson(record), {}};
  } catch (const JsonError& error) {
    return {std::nullopt, error.what()};
  }
}

template <class T>
std::optional<std::string> Fast(std::string_view text, T record) {
  if (!json_detail::FastRead(text, record)) return std::nullopt;
  return ToJson(record);
}

template <class T>
Outcome Public(std::string_view text, T record) {
  try {
    FromJsonOverwrite(text, record);
    return {ToJson(record), {}};
  } catch (const JsonError& error) {
    return {std::nullopt, error.what()};
  }
}

// Texts where a lazy parser could take something the full parser refuses, or read a value
// differently: unknown values of every kind, broken or deep ones, escapes in keys, numbers at the
// edges of their types, trailing content, nulls, duplicates.
const std::vector<std::string> kTexts = {
    R"({})",
    R"({"vodomats":[]})",
    R"({"vodomats":[{"map_lat":58.01,"map_lon":56.25,"address":"Пермь, ул. Ленина, 1","region":{"tid":5,"name":"Пермь"},"id":"100001","externalNumber":1001,"distance":0,"waterCost":4.5}]})",
    R"({"vodomats":[{"address":null,"region":null,"id":null,"externalNumber":null,"waterCost":null}]})",
    R"({"vodomats":null})",
    R"({"vodomats":[null]})",
    R"({"vodomats":[{"addr\u0065ss":"escaped key"}]})",
    R"({"vodomats":[{"address":"a\"b\\c\u00e9\ud83d\ude00"}]})",
    R"({"vodomats":[{"address":"\ud800"}]})",
    R"({"vodomats":[{"waterCost":-0}]})",
    R"({"vodomats":[{"waterCost":-0.0,"map_lat":-0e3}]})",
    R"({"vodomats":[{"waterCost":30,"waterCost":-0}]})",
    R"({"vodomats":[{"address":"bad \x escape"}]})",
    R"({"vodomats":[{"\x":1}]})",
    R"({"unknown":[1,2,{"a":[true,false,null]}],"vodomats":[]})",
    R"({"unknown":tru,"vodomats":[]})",
    R"({"unknown":nul})",
    R"({"unknown":[1,2,}})",
    R"({"unknown":01})",
    R"({"unknown":1e400})",
    R"({"unknown":-})",
    R"({"unknown":123456789012345678901234567890})",
    R"({"unknown":"\u12"})",
    R"({"unknown":{"a" 1}})",
    R"({"vodomats":[]} )",
    R"({"vodomats":[]} x)",
    R"({"vodomats":[]}{})",
    R"({"vodomats":[]})"
    "\n\t ",
    R"([])",
    R"("text")",
    R"(5)",
    R"(null)",
    "",
    "   ",
    R"({"vodomats":[{"externalNumber":2147483647},{"externalNumber":-2147483648}]})",
    R"({"vodomats":[{"externalNumber":2147483648}]})",
    R"({"vodomats":[{"externalNumber":9223372036854775808}]})",
    R"({"vodomats":[{"externalNumber":1.0}]})",
    R"({"vodomats":[{"externalNumber":1e2}]})",
    R"({"vodomats":[{"externalNumber":-0}]})",
    R"({"vodomats":[{"externalNumber":"7"}]})",
    R"({"vodomats":[{"map_lat":-0.0,"map_lon":1e308,"waterCost":3.4028235e38}]})",
    R"({"vodomats":[{"waterCost":3.4028236e38}]})",
    R"({"vodomats":[{"waterCost":1e39}]})",
    R"({"vodomats":[{"map_lat":123456789012345678901234567890}]})",
    R"({"vodomats":[{"map_lat":18446744073709551615,"map_lon":9007199254740993}]})",
    R"({"vodomats":[{"map_lat":1e-400}]})",
    R"({"vodomats":[{"map_lat":true}]})",
    R"({"vodomats":[{"region":{"tid":1,"name":"A"},"region":{"name":"B"}}]})",
    R"({"vodomats":[{"region":[]}]})",
    R"({"vodomats":{}})",
    R"({"vodomats":[],"vodomats":[{"id":"2"}]})",
    R"({"access_token":"t","user":{"phone":"+7","region":{"tid":3},"cards":[{"mask":"*1","bindingId":"b"}],"firstTime":false,"pointsCount":12.5,"code":1234,"smsMailing":true}})",
    R"({"access_token":null,"user":null})",
    R"({"user":{"cards":null,"firstTime":null}})",
    R"({"user":{"firstTime":1}})",
    R"({"order":{"id":7,"amount":1.5,"payStatus":"ok","created":"1600000000","useBonus":true}})",
    R"({"order":{"id":7,"amount":1.5,)",
    R"({"order":{"amount":30,"pointsCount":0.51111111111111111111,"volume":19}})",
    R"({"order":{"pointsCount":0.5111111111111111111111111111111111111111e1}})",
    R"({"order":{"id":7})"
    "\x80"
    R"(})",
    R"({"order":{"payStatus":")"
    "\xC3\x28"
    R"("}})",
    std::string(300, '[') + std::string(300, ']'),
    R"({"unknown":)" + std::string(300, '[') + std::string(300, ']') + "}",
    R"({"unknown":)" + std::string(2000, '[') + std::string(2000, ']') + "}",
    std::string("{\"vodomats\":[{\"address\":\"nul\\u0000inside\"}]}"),
    std::string("{\"vodomats\":[{\"address\":\"raw \x01 control\"}]}"),
    // Runs of digits read a word at a time: every length around eight and sixteen, with and
    // without a point, a sign and an exponent, next to the text's end.
    R"({"vodomats":[{"map_lat":1.2345678,"map_lon":12345678.9,"waterCost":123456.78}]})",
    R"({"vodomats":[{"map_lat":12345678,"map_lon":123456789,"externalNumber":12345678}]})",
    R"({"vodomats":[{"map_lat":0.00000001234567890123,"map_lon":-98765432.123456789}]})",
    R"({"vodomats":[{"map_lat":123456789012345678,"map_lon":1234567890123456789}]})",
    R"({"vodomats":[{"map_lat":9007199254740993.0,"map_lon":9007199254740992.5}]})",
    R"({"vodomats":[{"map_lat":1e22,"map_lon":1e23,"waterCost":1.5E+3}]})",
    R"({"vodomats":[{"map_lat":4.9e-324,"map_lon":2.2250738585072011e-308}]})",
    R"({"vodomats":[{"map_lat":1e-320,"map_lon":0.1e1,"waterCost":-1.401298464e-45}]})",
    R"({"vodomats":[{"map_lat":0.30000000000000004,"map_lon":58.010500000000000}]})",
    R"({"vodomats":[{"map_lat":0e999999999,"map_lon":1e-999999999}]})",
    R"({"vodomats":[{"externalNumber":1234567890}]})",
    R"({"vodomats":[{"externalNumber":-2147483649}]})",
    R"({"vodomats":[{"externalNumber":0123}]})",
    R"({"vodomats":[{"externalNumber":00}]})",
    R"({"vodomats":[{"map_lat":1.}]})",
    R"({"vodomats":[{"map_lat":.5}]})",
    R"({"vodomats":[{"map_lat":1e}]})",
    R"({"vodomats":[{"map_lat":1e+}]})",
    R"({"vodomats":[{"map_lat":+1}]})",
    R"({"vodomats":[{"map_lat":-}]})",
    R"({"vodomats":[{"map_lat":0x10}]})",
    R"({"vodomats":[{"map_lat":1.5)",
    R"({"vodomats":[{"map_lat":12345678)",
    R"({"vodomats":[{"map_lat":12345678}])",
    // Blanks wherever the grammar allows them, keys out of order, members unknown to the record.
    " \n{ \"vodomats\" :\t[ { \"id\" : \"7\" , \"map_lat\" : 1.5 , \"region\" : { \"name\" : \"A\" "
    ", \"tid\" : 2 } , \"extra\" : [ 1 , { } , [ ] ] } , { } ] } \r\n",
    R"({"vodomats":[{"region":{"tid":1},"other":{"tid":"x"},"region":{"name":"B"},"id":"9"}]})",
    // Strings whose quote, escape or control character falls on every place of a word.
    R"({"vodomats":[{"address":"1234567\"","id":"12345678\\","region":{"name":"\t\u0041\/"}}]})",
    R"({"vodomats":[{"address":"Пермь\n, ул. «Ленина»\u0020\u00e9\ud83d\ude00 end"}]})",
    R"({"vodomats":[{"address":"\ud83d"}]})",
    R"({"vodomats":[{"address":"\ude00\ud83d"}]})",
    R"({"vodomats":[{"address":"\ud83d\u0041"}]})",
    R"({"vodomats":[{"address":"unclosed}]})",
    R"({"vodomats":[{"address":"1234567)",
    std::string("{\"vodomats\":[{\"address\":\"1234567\x1f\"}]}"),
    std::string("{\"vodomats\":[{\"address\":\"\xD0\"}]}"),
    std::string("{\"vodomats\":[{\"address\":\"\xED\xA0\x80\"}]}"),
    std::string("{\"vodomats\":[{\"id\":\"1\"}]}\0", 26),
    std::string("{\"vodomats\":[{\"id\":\"1\"\0}]}", 26),
    R"({"vodomats":[{"id":"1"},]})",
    R"({"vodomats":[{"id":"1",}]})",
    R"({"vodomats":[{"id":"1"}}]})",
    R"({"vodomats":[{"id" "1"}]})",
    R"({"vodomats":[{"id":"1"}] )",
    R"({"vodomats":[{"id":tru}]})",
    R"({"vodomats":[{"id":"1"}]}})",
};

template <class T>
void CheckAllTexts(const char* typeName) {
  for (const T& start : {T{}, samples::Filled<T>(3)}) {
    for (const std::string& text : kTexts) {
      SCOPED_TRACE(std::string(typeName) + " over " + ToJson(start) + "\ntext: " + text);
      const Outcome reference = Reference(text, start);
      const std::optional<std::string> fast = Fast(text, start);
      if (fast) {
        ASSERT_TRUE(reference.written)
            << "the fast reader took what the reference refuses: " << reference.error;
        EXPECT_EQ(*fast, *reference.written);
      }
      const Outcome read = Public(text, start);
      EXPECT_EQ(read.written, reference.written);
      EXPECT_EQ(read.error, reference.error);
    }
  }
}

TEST(FastJsonReader, TakesAndReadsExactlyWhatTheReferenceReaderDoes) {
  CheckAllTexts<Vodomats>("Vodomats");
  CheckAllTexts<UserInfo>("UserInfo");
  CheckAllTexts<BuyResp>("BuyResp");
  CheckAllTexts<Stocks>("Stocks");
}

// The ordinary texts must not fall back at all, or the speed is gone without anything showing.
TEST(FastJsonReader, ReadsEveryRecordsWrittenTextItself) {
  boost::mp11::mp_for_each<
      boost::mp11::mp_transform<boost::mp11::mp_identity, samples::JsonRecords>>([](auto identity) {
    using T = typename decltype(identity)::type;
    for (unsigned seed = 0; seed < 4; ++seed) {
      const std::string text = ToJson(samples::Filled<T>(seed));
      T record{};
      EXPECT_TRUE(json_detail::FastRead(text, record)) << text;
      EXPECT_EQ(ToJson(record), text);
    }
  });
}

// Texts laid out otherwise than our writer lays them out, which the service may send: each must
// be read by the fast reader itself, to the record the reference reader reads.
TEST(FastJsonReader, ReadsOrdinaryTextsOfOtherLayoutsItself) {
  const std::vector<std::string> texts = {
      " {\n  \"vodomats\" : [\n    { \"map_lat\" : 58.0105 , \"map_lon\" : 56.2502,\n"
      "      \"address\" : \"Пермь, ул. Ленина, 1\", \"region\" : { \"tid\" : 5, \"name\" : "
      "\"Пермь\" },\n      \"id\" : \"1\", \"externalNumber\" : 1001, \"distance\" : 0, "
      "\"waterCost\" : 4.5 }\n  ]\n}\n",
      R"({"vodomats":[{"id":"2","waterCost":5,"region":{"name":"Уфа","tid":9},"map_lon":1e1}]})",
      R"({"total":2,"vodomats":[{"address":"\u041f\u0435\u0440\u043c\u044c \"A\"\/1"},{}]})",
      R"({"vodomats":[{"address":null,"region":null,"distance":null,"map_lat":-12.5e-3}]})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Vodomats fast;
    ASSERT_TRUE(json_detail::FastRead(text, fast));
    const Outcome reference = Reference(text, Vodomats{});
    ASSERT_TRUE(reference.written) << reference.error;
    EXPECT_EQ(ToJson(fast), *reference.written);
  }
}

// A long list is given room for its length as guessed from its first machine. Whatever the first
// one suggests, the list reads whole and holds not much more room than it fills.
TEST(FastJsonReader, ReadsALongListWhateverItsFirstMachineSuggestsOfItsLength) {
  const auto filled = [](std::size_t count) {
    std::vector<Rorizar> machines;
    for (std::size_t i = 0; i < count; ++i) {
      machines.push_back(samples::Filled<Rorizar>(static_cast<unsigned>(i)));
      machines.back().externalNumber = static_cast<std::int32_t>(i);
    }
    return machines;
  };
  Rorizar bare;
  Rorizar wordy = samples::Filled<Rorizar>(1);
  wordy.address = std::string(200000, 'a');
  struct Case {
    const char* name;
    std::vector<Rorizar> machines;
  };
  std::vector<Case> cases;
  cases.push_back({"alike", filled(3000)});
  cases.push_back({"a bare first", filled(3000)});
  cases.back().machines.insert(cases.back().machines.begin(), bare);
  cases.push_back({"a wordy first", filled(40)});
  cases.back().machines.insert(cases.back().machines.begin(), wordy);
  cases.push_back({"bare ones after", std::vector<Rorizar>(30000, bare)});
  cases.back().machines.insert(cases.back().machines.begin(), filled(1).front());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vodomats list;
    list.vodomats = c.machines;
    const std::string text = ToJson(list);
    Vodomats read;
    ASSERT_TRUE(json_detail::FastRead(text, read));
    const Outcome reference = Reference(text, Vodomats{});
    ASSERT_TRUE(reference.written) << reference.error;
    EXPECT_EQ(read.vodomats.size(), list.vodomats.size());
    EXPECT_TRUE(ToJson(read) == *reference.written);
    EXPECT_LE(read.vodomats.capacity(), read.vodomats.size() + read.vodomats.size() / 4 + 64);
  }
}

}  // namespace
}  // namespace rorizar
