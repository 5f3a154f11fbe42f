/*
 * Checks how a typed phone number is grouped for reading, first on the bare function and then
 * through the login screen. FormatPhoneText has one rule for numbers starting with 7 or 8 and one
 * for those starting with 380, and returns other texts unchanged. On the screen the input field
 * keeps the plain digits while a separate label shows the grouped text. Once that text reaches
 * thirteen characters it is also stored under "phoneToShow" with "+ " in front.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "signin/modify_phone_text.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

struct FormatCase {
  const char* typed;
  const char* shown;
};

// The quotes make the empty text visible in a failure message.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

class PhoneFormatting : public ::testing::TestWithParam<FormatCase> {};

// After 7 or 8 the marks come in at 2, 5, 8 and 10 characters, after 380 at 4, 7, 10 and 12. So
// "8904" gives "8 (904", and the fifth digit closes the bracket: "8 (904) 1".
TEST_P(PhoneFormatting, InsertsMarksWhereTheTypedLengthHasReached) {
  EXPECT_EQ(FormatPhoneText(GetParam().typed), GetParam().shown);
}

// Every mark appears at the keystroke that reaches its threshold, so the table walks both rules
// one digit at a time.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneFormatting,
    ::testing::Values(
        FormatCase{"", ""}, FormatCase{"7", "7"}, FormatCase{"8", "8"}, FormatCase{"89", "8 (9"},
        FormatCase{"890", "8 (90"}, FormatCase{"8904", "8 (904"}, FormatCase{"89041", "8 (904) 1"},
        FormatCase{"890412", "8 (904) 12"}, FormatCase{"8904123", "8 (904) 123"},
        FormatCase{"89041234", "8 (904) 123-4"}, FormatCase{"890412345", "8 (904) 123-45"},
        FormatCase{"8904123456", "8 (904) 123-45-6"},
        FormatCase{"89041234567", "8 (904) 123-45-67"},
        FormatCase{"79041234567", "7 (904) 123-45-67"}, FormatCase{"79041234", "7 (904) 123-4"},
        // Past eleven digits nothing more is inserted.
        FormatCase{"890412345678", "8 (904) 123-45-678"},
        // Other first digits are left alone.
        FormatCase{"9", "9"}, FormatCase{"9041234567", "9041234567"}, FormatCase{"0123", "0123"},
        // The 380 rule needs four characters; it groups as its positions say.
        FormatCase{"3", "3"}, FormatCase{"38", "38"}, FormatCase{"380", "380"},
        FormatCase{"3805", "380 (5"}, FormatCase{"380501", "380 (501"},
        FormatCase{"3805012", "380 (501) 2"}, FormatCase{"380501234", "380 (501) 234"},
        FormatCase{"3805012345", "380 (501) 234-5"}, FormatCase{"38050123456", "380 (501) 234-56"},
        FormatCase{"380501234567", "380 (501) 234-56-7"},
        FormatCase{"381501234567", "381501234567"}, FormatCase{"3905", "3905"},
        // Positions count characters: a multi-byte character is never split.
        FormatCase{"8ж", "8 (ж"}, FormatCase{"8жжжжжж", "8 (жжж) жжж"},
        FormatCase{"380жжжж", "380 (жжж) ж"}));

// The field, the formatted label and the stored display text, as the customer types.
TEST(PhoneField, ShowsTheFormattedNumberAndKeepsItForDisplayFromThirteenCharacters) {
  struct Step {
    const char* typed;
    const char* shown;
    std::optional<std::string> stored;  // "phoneToShow" after this text
  };
  // Seven digits give 11 characters and are not stored. The eighth brings the hyphen with it, so
  // the text jumps to 13 and is stored; a length of 12 never occurs here.
  const Step kSteps[] = {
      {"8", "8", std::nullopt},
      {"8904", "8 (904", std::nullopt},
      {"8904123", "8 (904) 123", std::nullopt},
      {"89041234", "8 (904) 123-4", "+ 8 (904) 123-4"},
      {"89041234567", "8 (904) 123-45-67", "+ 8 (904) 123-45-67"},
  };
  auto client = FirstStart();
  std::string typed;
  for (const Step& step : kSteps) {
    // Only the part beyond the previous step is typed, so each step has to begin with the one
    // before it: after "8", the step "8904" types "904".
    client->Type("LoginScreen/Phone/Input", std::string(step.typed).substr(typed.size()));
    typed = step.typed;
    EXPECT_EQ(client->Text("LoginScreen/Phone/Input"), step.typed);
    EXPECT_EQ(client->Text("LoginScreen/Formatted"), step.shown) << step.typed;
    EXPECT_EQ(client->fakes.store.GetString("phoneToShow"), step.stored) << step.typed;
  }
}

TEST(PhoneField, KeepsTheFullLengthNumbersOfBothRulesForDisplay) {
  struct Case {
    const char* typed;
    std::size_t length;  // of the formatted text
    const char* stored;
  };
  for (const Case& c : {Case{"380501234567", 18, "+ 380 (501) 234-56-7"},
                        Case{"79041234", 13, "+ 7 (904) 123-4"}}) {
    // A new client for each number keeps the text stored for the first from being taken for the
    // second's.
    auto client = FirstStart();
    client->Type("LoginScreen/Phone/Input", c.typed);
    EXPECT_EQ(client->Text("LoginScreen/Formatted").size(), c.length) << c.typed;
    EXPECT_EQ(client->fakes.store.GetString("phoneToShow"), c.stored) << c.typed;
  }
}

// Without marks the ten digits stay ten characters, short of the thirteen from which a text is
// kept.
TEST(PhoneField, ATextFromNineIsShownUnchangedAndNotKeptForDisplay) {
  auto client = FirstStart();
  client->Type("LoginScreen/Phone/Input", "9041234567");
  EXPECT_EQ(client->Text("LoginScreen/Formatted"), "9041234567");
  EXPECT_FALSE(client->fakes.store.HasKey("phoneToShow"));
}

TEST(PhoneField, RefusesLettersAndFollowsDeletions) {
  auto client = FirstStart();
  // The letter, the plus and the blank are dropped one by one, leaving 8904. The label is then
  // worked out afresh from the remaining digits, so deleting down to "8" also removes the bracket.
  client->Type("LoginScreen/Phone/Input", "8a9+0 4");
  EXPECT_EQ(client->Text("LoginScreen/Phone/Input"), "8904");
  Field(*client, "LoginScreen/Phone/Input").Backspace();
  EXPECT_EQ(client->Text("LoginScreen/Formatted"), "8 (90");
  Field(*client, "LoginScreen/Phone/Input").SetText("8");
  EXPECT_EQ(client->Text("LoginScreen/Formatted"), "8");
}

}  // namespace
}  // namespace rorizar::signin_test
