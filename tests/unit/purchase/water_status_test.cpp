/*
 * Checks that LowerCaseText lowers Latin and Cyrillic capitals, Ё among them, and returns other
 * text unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "purchase/water_status.hpp"

namespace rorizar {
namespace {

TEST(LowerCaseText, LowersLatinAndEveryCyrillicCapitalAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  // П takes two bytes in UTF-8, so the explicit length 3 covers it and the lone byte 0xD0 after
  // it.
  const Case cases[] = {
      {"ЗАЯВКА ПРИНЯТА", "заявка принята"},
      {"АБВГДЕЖЗИЙКЛМНОП", "абвгдежзийклмноп"},
      {"РСТУФХЦЧШЩЪЫЬЭЮЯ", "рстуфхцчшщъыьэюя"},
      {"ЁЖ Ёлка", "ёж ёлка"},
      {"Order ACCEPTED 42", "order accepted 42"},
      {"уже строчные", "уже строчные"},
      {"№ 5 — €", "№ 5 — €"},
      // A cut sequence stays as it came.
      {std::string("П\xD0", 3), std::string("п\xD0", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerCaseText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rorizar
