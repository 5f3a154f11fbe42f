/*
 * Checks birth dates at two levels. The plain tests call the parsing, stepping and clamping
 * functions directly with tables of dates. The picker tests then go through the profile screen of
 * the shared account fixture: a date in the customer record opens the picker, its buttons change
 * the shown date, and choosing sends an update that the fixture's service echoes back. Those tests
 * set the fake wall clock before signing in, because the latest date allowed depends on today.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/birth_date.hpp"
#include "account/birth_date_picker.hpp"
#include "tests/unit/account/account_fixture.hpp"

namespace rorizar::account_test {
namespace {

// Several refused texts are ten characters long like a good one, such as "01/02/1990" and
// "+1.02.1990", so neither the length nor a lenient number reader is enough to accept a date.
TEST(BirthdayText, ReadsOnlyRealDaysWrittenDayMonthYear) {
  const struct {
    const char* text;
    std::optional<CalendarDay> read;
  } cases[] = {
      {"01.02.1990", CalendarDay{1990, 2, 1}},
      {"29.02.2000", CalendarDay{2000, 2, 29}},
      {"29.02.1900", std::nullopt},  // 1900 was not a leap year
      {"31.04.1990", std::nullopt},
      {"00.01.1990", std::nullopt},
      {"01.13.1990", std::nullopt},
      {"1990-02-01", std::nullopt},
      {"01/02/1990", std::nullopt},
      {"1.2.1990", std::nullopt},
      {"+1.02.1990", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseBirthday(c.text), c.read) << c.text;
    // A text that is read must also be written back unchanged, which keeps the leading zeros.
    if (c.read) {
      EXPECT_EQ(BirthdayText(*c.read), c.text);
    }
  }
}

// Days and months wrap without carrying: 31 January plus a day is 1 January of the same year.
// Years stop at the ends instead, so 1905 less ten gives 1900 with its month and day kept. The day
// is cut to the month's length and the result held before today: 30.11.2026 plus a month would be
// 30.12.2026 and becomes 24.12.2026.
TEST(BirthdayStep, WrapsDaysAndMonthsKeepsTheDayInItsMonthAndStaysBeforeTodayAndFrom1900) {
  const CalendarDay today{2026, 12, 25};
  const struct {
    const char* name;
    CalendarDay from;
    DatePart part;
    int delta;
    CalendarDay to;
  } cases[] = {
      {"DayWrapsForward", {1990, 1, 31}, DatePart::Day, 1, {1990, 1, 1}},
      {"DayWrapsBack", {1990, 2, 1}, DatePart::Day, -1, {1990, 2, 28}},
      {"DayWrapsInALeapFebruary", {2000, 2, 1}, DatePart::Day, -1, {2000, 2, 29}},
      {"MonthWrapsForward", {1990, 12, 5}, DatePart::Month, 1, {1990, 1, 5}},
      {"MonthWrapsBack", {1990, 1, 5}, DatePart::Month, -1, {1990, 12, 5}},
      {"MonthShortensTheDay", {1990, 1, 31}, DatePart::Month, 1, {1990, 2, 28}},
      {"YearOutOfALeapDay", {2000, 2, 29}, DatePart::Year, 1, {2001, 2, 28}},
      {"TenYearsBack", {1990, 6, 15}, DatePart::Year, -10, {1980, 6, 15}},
      {"NotBefore1900", {1905, 6, 15}, DatePart::Year, -10, {1900, 6, 15}},
      {"NotPastThisYear", {2020, 6, 15}, DatePart::Year, 10, {2026, 6, 15}},
      {"NotTodayOrLater", {2026, 11, 30}, DatePart::Month, 1, {2026, 12, 24}},
      {"NotTodayByDay", {2026, 12, 24}, DatePart::Day, 1, {2026, 12, 24}},
      {"YesterdayItself", {2026, 12, 23}, DatePart::Day, 1, {2026, 12, 24}},
  };
  for (const auto& c : cases) {
    const CalendarDay got = StepBirthday(c.from, c.part, c.delta, today);
    EXPECT_EQ(got, c.to) << c.name << ": got " << BirthdayText(got);
  }
}

// Today was taken as a birth date; the latest is the day before, across months and years.
TEST(BirthdayClamp, TheLatestBirthDateIsYesterday) {
  const struct {
    CalendarDay today;
    CalendarDay yesterday;
  } cases[] = {
      {{2026, 12, 25}, {2026, 12, 24}},
      {{2027, 1, 1}, {2026, 12, 31}},
      {{2024, 3, 1}, {2024, 2, 29}},
      {{2023, 3, 1}, {2023, 2, 28}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayBefore(c.today), c.yesterday) << BirthdayText(c.today);
    EXPECT_EQ(ClampBirthday(c.yesterday, c.today), c.yesterday) << BirthdayText(c.today);
    // Clamping today must move it, and clamping the result again must change nothing, or a date
    // would drift each time it was checked.
    const CalendarDay clamped = ClampBirthday(c.today, c.today);
    EXPECT_NE(clamped, c.today) << BirthdayText(c.today);
    EXPECT_EQ(ClampBirthday(clamped, c.today), clamped) << "a clamped date stays";
  }
}

using BirthDatePicking = AccountTest;

constexpr const char* kPicker = "ProfileScreen/DatePicker";
constexpr const char* kPanel = "ProfileScreen/DatePicker/Panel";

// Joins the three labels on the panel with dots, so what the customer sees can be compared with a
// birthday text directly.
std::string Shown(AccountTest& t) {
  return t.client->Text(std::string(kPanel) + "/Day/Value") + "." +
         t.client->Text(std::string(kPanel) + "/Month/Value") + "." +
         t.client->Text(std::string(kPanel) + "/Year/Value");
}

TEST_F(BirthDatePicking, TheChosenDateIsWrittenSentAndShown) {
  client->fakes.wallClock.SetNowUnixSeconds(1798156800);  // 2026-12-25 00:00 UTC
  SignedInOn(kProfileScreen);
  ASSERT_TRUE(client->Tap("ProfileScreen/BirthDate"));
  client->Frames(1);
  ASSERT_TRUE(client->Visible(kPicker));
  EXPECT_EQ(Shown(*this), "01.02.1990") << "the picker opens at the record's date";

  // From 01.02.1990: two days up give 03, a month down gives 01, ten years back give 1980 and a
  // year up gives 1981.
  for (const char* button : {"Day/Up", "Day/Up", "Month/Down", "Decades/Back", "Year/Up"}) {
    ASSERT_TRUE(client->Tap(std::string(kPanel) + "/" + button)) << button;
    client->Frames(1);
  }
  EXPECT_EQ(Shown(*this), "03.01.1981");
  ASSERT_TRUE(client->Tap(std::string(kPanel) + "/Choose"));
  client->Frames(3);

  // One request in all: the five steps change only the picker, and the update goes out on Choose.
  ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
  EXPECT_EQ(SentUser().birthday, "03.01.1981");
  EXPECT_EQ(client->Text("ProfileScreen/BirthDate/Value"), "03.01.1981");
  EXPECT_FALSE(client->Visible(kPicker));
}

TEST_F(BirthDatePicking, ADateInAnotherFormIsShownAsReceivedAndKeptUntilOneIsChosen) {
  client->fakes.wallClock.SetNowUnixSeconds(1798156800);  // 2026-12-25
  User user = Customer();
  user.birthday = "1990-02-01";
  SignedInOn(kProfileScreen, user);
  EXPECT_EQ(client->Text("ProfileScreen/BirthDate/Value"), "1990-02-01");
  ASSERT_TRUE(client->Tap("ProfileScreen/BirthDate"));
  client->Frames(1);
  EXPECT_EQ(Shown(*this), "01.01.1996") << "a date it cannot read opens at a plausible one";
  ASSERT_TRUE(client->Tap(std::string(kPanel) + "/Cancel"));
  client->Frames(2);
  EXPECT_FALSE(client->Visible(kPicker));
  EXPECT_TRUE(Sent(kUpdateUrl).empty());
  // Cancelling must leave the unreadable text in the record too, not replace it with the date the
  // picker opened at.
  EXPECT_EQ(manager().State().userInfo.user->birthday, "1990-02-01");
}

TEST_F(BirthDatePicking, NeitherTheFutureNorTodayCanBeChosen) {
  client->fakes.wallClock.SetNowUnixSeconds(1798156800);  // 2026-12-25
  User user = Customer();
  user.birthday = "20.12.2026";
  SignedInOn(kProfileScreen, user);
  profile().ShowDatePicker();
  client->Frames(1);
  // Four steps go from 20 to 24 December; the other six would reach today and are held at the
  // 24th.
  for (int i = 0; i < 10; ++i) client->Get<BirthDatePicker>(kPicker)->DayStep(1);
  EXPECT_EQ(Shown(*this), "24.12.2026") << "today is not a birth date yet";
  // A year on would be 2027, so the year stays at 2026 and the date does not move.
  client->Get<BirthDatePicker>(kPicker)->YearStep(1);
  client->Get<BirthDatePicker>(kPicker)->Choose();
  client->Frames(3);
  EXPECT_EQ(SentUser().birthday, "24.12.2026");
}

}  // namespace
}  // namespace rorizar::account_test
