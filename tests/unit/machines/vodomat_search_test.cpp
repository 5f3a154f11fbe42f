#include "machines/vodomat_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rorizar {
namespace {

TEST(VodomatSearch, LowerCaseCoversRussianAndLatinAndLeavesTheRestAlone) {
  struct Case {
    std::string text;
    std::string lowered;
  };
  const std::vector<Case> cases = {
      {"УЛ. ЛЕНИНА, 12", "ул. ленина, 12"},
      {"ЁЛКА Ёж", "ёлка ёж"},        // Ё lies outside А … Я
      {"Ülm ÀÉ × ß", "ülm àé × ß"},  // Latin-1 capitals; the multiplication sign is none
      {"Street 5B", "street 5b"},
      {"уже строчные", "уже строчные"},
      // Bytes that are no whole character pass through as they are.
      {std::string("A\xD0"), std::string("a\xD0")},
      {std::string("\x80Z\xE2\x82"), std::string("\x80z\xE2\x82")},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerCaseText(c.text), c.lowered) << c.text;
}

TEST(VodomatSearch, TheCityListIsTheCitysMachinesByNumberKeepingTiesInOrder) {
  auto machine = [](int number, std::string address, int tid) {
    Rorizar m;
    m.externalNumber = number;
    m.address = std::move(address);
    if (tid != 0) m.region = Region{tid, "city"};
    return m;
  };
  const std::vector<Rorizar> all = {machine(3, "a", 5), machine(1, "b", 5), machine(2, "c", 4),
                                    machine(1, "d", 5), machine(0, "e", 0), machine(-4, "f", 5)};
  std::vector<std::string> order;
  for (const std::uint32_t i : CityVodomats(all, 5)) order.push_back(*all[i].address);
  EXPECT_EQ(order, (std::vector<std::string>{"f", "b", "d", "a"}));
  // A machine without a city matches no search, not even by its number.
  EXPECT_TRUE(SearchVodomats(all, 0, "0").empty());
  EXPECT_EQ(SearchVodomats(all, 5, "-4"), std::vector<std::uint32_t>{5});
}

}  // namespace
}  // namespace rorizar
