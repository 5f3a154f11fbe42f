#include "platform/customer_texts.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rorizar {
namespace {

std::size_t Places(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2))
    ++count;
  return count;
}

TEST(CustomerTexts, EveryIdHasARussianAndAnEnglishTextWithTheSamePlaces) {
  for (std::size_t i = 0; i < kTextIdCount; ++i) {
    const auto id = static_cast<TextId>(i);
    const std::string_view russian = TextOf(id, Language::Russian);
    const std::string_view english = TextOf(id, Language::English);
    SCOPED_TRACE("text id " + std::to_string(i) + ": " + std::string(russian));
    EXPECT_FALSE(russian.empty());
    EXPECT_FALSE(english.empty());
    // A text that fills a value in one language and drops it in the other shows different facts.
    EXPECT_EQ(Places(russian), Places(english));
  }
}

TEST(CustomerTexts, ValuesFillThePlacesInOrder) {
  EXPECT_EQ(Text(TextId::OrderWait, Language::English, {"117", "принята"}),
            "Please wait, the machine will process the order within\n117 s.\nStatus: принята");
  EXPECT_EQ(Text(TextId::Tariff, Language::Russian, {"5.00"}), "Тариф 1 л. = 5.00");
  // A missing value leaves its place empty; a spare value is dropped, never appended.
  EXPECT_EQ(Text(TextId::Tariff, Language::English), "Tariff 1 l. = ");
  EXPECT_EQ(Text(TextId::WrongCode, Language::English, {"spare"}), "Wrong code");
  // A value that itself reads "{}" is not a place to fill again.
  EXPECT_EQ(Text(TextId::OrderWait, Language::Russian, {"{}", "x"}),
            "Пожалуйста подождите, водомат обработает заказ в течение\n{} с.\nСтатус: x");
}

TEST(CustomerTexts, AnyLanguageButEnglishIsRussian) {
  const struct {
    const char* name;
    Language expected;
  } cases[] = {
      {"English", Language::English}, {"Russian", Language::Russian},
      {"German", Language::Russian},  {"", Language::Russian},
      {"english", Language::Russian}, {"English ", Language::Russian},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "'");
    EXPECT_EQ(LanguageNamed(c.name), c.expected);
  }
}

}  // namespace
}  // namespace rorizar
