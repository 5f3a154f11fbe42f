// The record reader and writer as the browser build compiles them (libc++, simdjson's portable
// kernel, the one-pass reader): the same records, refusals and texts as on the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/records.hpp"

namespace rorizar {
namespace {

TEST(JsonInTheBrowser, ReadsAMachineListAsTheDesktopDoes) {
  const std::string text =
      R"({"vodomats":[{"map_lat":58.0105,"map_lon":56.2502,"address":"ул. Ленина, 5\"а\"",)"
      R"("region":{"tid":5,"name":"Пермь"},"id":"12","externalNumber":5003,"distance":0,)"
      R"("waterCost":5.5},{"map_lat":-0.0,"map_lon":1e-7,"address":null,"id":"13",)"
      R"("externalNumber":-1,"distance":2147483647,"waterCost":3}]})";
  const Vodomats list = FromJson<Vodomats>(text);
  ASSERT_EQ(list.vodomats.size(), 2u);
  const Rorizar& first = list.vodomats[0];
  EXPECT_EQ(first.map_lat, 58.0105);
  EXPECT_EQ(first.map_lon, 56.2502);
  EXPECT_EQ(first.address, "ул. Ленина, 5\"а\"");
  ASSERT_TRUE(first.region.has_value());
  EXPECT_EQ(first.region->tid, 5);
  EXPECT_EQ(first.region->name, "Пермь");
  EXPECT_EQ(first.externalNumber, 5003);
  EXPECT_EQ(first.waterCost, 5.5f);
  const Rorizar& second = list.vodomats[1];
  EXPECT_FALSE(second.address.has_value()) << "null makes a field absent";
  EXPECT_FALSE(second.region.has_value());
  EXPECT_EQ(second.map_lon, 1e-7);
  EXPECT_EQ(second.distance, 2147483647);
}

TEST(JsonInTheBrowser, RefusesWhatTheDesktopRefuses) {
  const std::vector<std::string> refused = {
      R"({"vodomats":[{"map_lat":"north"}]})",            // a wrong type
      R"({"vodomats":[{"externalNumber":2147483648}]})",  // beyond 32 bits
      R"({"vodomats":[{"waterCost":1e400}]})",            // no float holds it
      R"({"vodomats":[)",                                 // cut short
      "{\"vodomats\":[{\"address\":\"\xff\"}]}",          // not UTF-8
  };
  for (const std::string& text : refused) {
    EXPECT_ANY_THROW(FromJson<Vodomats>(text)) << text;
  }
}

TEST(JsonInTheBrowser, WritesTheShortestNumbers) {
  Rorizar machine;
  machine.map_lat = 55.7558;
  machine.map_lon = 100000;
  machine.waterCost = 2.5f;
  machine.externalNumber = 7;
  const std::string text = ToJson(machine);
  EXPECT_NE(text.find(R"("map_lat":55.7558)"), std::string::npos) << text;
  // The shorter of the two forms, as std::to_chars writes it on the desktop.
  EXPECT_NE(text.find(R"("map_lon":1e+05)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("waterCost":2.5)"), std::string::npos) << text;
  const Rorizar back = FromJson<Rorizar>(text);
  EXPECT_EQ(back.map_lat, machine.map_lat) << text;
  EXPECT_EQ(back.map_lon, machine.map_lon) << text;
  EXPECT_EQ(back.waterCost, machine.waterCost) << text;
  // Absent texts are written as empty ones.
  EXPECT_EQ(back.address, "") << text;
}

}  // namespace
}  // namespace rorizar
