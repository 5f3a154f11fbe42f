#include "backend/json_list_batches.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/json_error.hpp"
#include "tests/unit/backend/record_samples.hpp"

namespace rorizar {
namespace {

// A list large enough to be read in several batches, its machines as varied as the samples.
Vodomats BigList(std::size_t count) {
  Vodomats list;
  for (std::size_t i = 0; i < count; ++i) {
    Rorizar m = samples::Filled<Rorizar>(static_cast<unsigned>(i));
    m.externalNumber = static_cast<std::int32_t>(i);
    list.vodomats.push_back(std::move(m));
  }
  return list;
}

// What the reference reader makes of a text: the record, or its error message.
struct Reading {
  std::optional<Vodomats> list;
  std::string error;
};

Reading Reference(const std::string& text) {
  try {
    return {FromJson<Vodomats>(text), ""};
  } catch (const JsonError& e) {
    return {std::nullopt, e.what()};
  }
}

Reading InPlace(std::string text) {
  try {
    return {FromJsonInPlace<Vodomats>(text), ""};
  } catch (const JsonError& e) {
    return {std::nullopt, e.what()};
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from, text.size() / 2);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(JsonListBatches, ABigListReadsInBatchesAsTheReferenceReadsItWholeAndIsLeftAsItWas) {
  const std::string written = ToJson(BigList(20000));
  ASSERT_GT(written.size(), std::size_t{2} << 20) << "too small to be read in batches";
  // A machine whose text holds what stands between two machines, where cuts are looked for.
  Vodomats tricky = BigList(20000);
  for (Rorizar& m : tricky.vodomats) m.address = "д. 1},{\"map_lat\":1},{ корп. 2";
  struct Case {
    const char* name;
    std::string text;
    bool inBatches;  // false: a cut fell inside a string and the reference reader read it
  };
  const std::vector<Case> cases = {
      {"as written", written, true},
      {"blanks around everything",
       " \n{ \"vodomats\" :\t[" + written.substr(13, written.size() - 15) + "] \r\n} \n", true},
      {"cut marks inside strings", ToJson(tricky), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading reference = Reference(c.text);
    ASSERT_TRUE(reference.list.has_value()) << reference.error;
    std::string text = c.text;
    Vodomats batched;
    EXPECT_EQ(json_detail::ReadVodomatsInBatches(text, batched), c.inBatches);
    EXPECT_EQ(text, c.text);
    if (c.inBatches) {
      EXPECT_EQ(batched, *reference.list);
    }
    EXPECT_EQ(InPlace(c.text).list, reference.list);
  }
}

// Whatever is not a plain list, or fails anywhere, is left to the reference reader: same record,
// same message, and a batch reading that gave up leaves the target as it was.
TEST(JsonListBatches, AnythingElseIsLeftToTheReferenceReaderWithItsMessage) {
  const std::string written = ToJson(BigList(20000));
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a small list", ToJson(BigList(3))},
      {"an empty list", R"({"vodomats":[]})"},
      {"another member after the list", written.substr(0, written.size() - 1) + R"(,"x":[1]})"},
      {"another member before the list", "{\"x\":1," + written.substr(1)},
      {"a wrong type late in the list",
       Replaced(written, "\"externalNumber\":15000", "\"externalNumber\":\"15000\"")},
      {"a syntax error late in the list",
       Replaced(written, "\"externalNumber\":15000,", "\"externalNumber\":15000,,")},
      {"a null machine", Replaced(written, "},{\"map_lat\"", "},null,{\"map_lat\"")},
      {"no closing brace", written.substr(0, written.size() - 1)},
      {"text after the object", written + "x"},
      {"a broken UTF-8 byte", Replaced(written, "Пермь", "\xff\xfe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    Vodomats untouched = BigList(1);
    const bool batched = json_detail::ReadVodomatsInBatches(text, untouched);
    EXPECT_EQ(text, c.text);
    const Reading reference = Reference(c.text);
    const Reading inPlace = InPlace(c.text);
    EXPECT_EQ(inPlace.list, reference.list);
    EXPECT_EQ(inPlace.error, reference.error);
    if (!reference.list) {
      EXPECT_FALSE(batched);
      EXPECT_EQ(untouched, BigList(1));
      EXPECT_FALSE(reference.error.empty());
    }
  }
}

}  // namespace
}  // namespace rorizar
