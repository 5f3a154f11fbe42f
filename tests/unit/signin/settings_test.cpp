#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "signin/settings_screen.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

constexpr const char* kConfigured = "+7 (342) 200-00-00";  // the layout's support phone

std::unique_ptr<ClientHarness> OnSettings(std::optional<std::string> telSupport,
                                          std::string supportSetting = kConfigured) {
  ClientHarness::Options options;
  options.settings = {{"supportPhone", std::move(supportSetting)}};
  auto client = FirstStart(std::move(options));
  Manager(*client).State().userInfo.user->tel_support = std::move(telSupport);
  Manager(*client).SwitchScreen(Screen::Settings);
  client->Frames(1);
  return client;
}

struct CallCase {
  const char* name;
  std::optional<std::string> telSupport;
  std::string setting;
  std::optional<std::string> opened;  // nothing when no address may be opened
  bool explained;                     // a log line says why the number was changed or refused
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name;
}

class CallUs : public ::testing::TestWithParam<CallCase> {};

// The number comes from the service: only a phone number may follow "tel://", an extension or
// code after it is left out, and a number that is no phone number gives way to the configured one.
TEST_P(CallUs, DialsTheRecordsPhoneNumberElseTheSettingAndShowsIt) {
  const CallCase& c = GetParam();
  auto client = OnSettings(c.telSupport, c.setting);
  const std::string dialled = c.opened ? c.opened->substr(std::string("tel://").size()) : "";
  EXPECT_EQ(client->Text("SettingsScreen/SupportNumber"), dialled);
  ASSERT_TRUE(client->Tap("SettingsScreen/CallUs"));
  const auto& opened = client->fakes.app.OpenedUrls();
  if (c.opened) {
    EXPECT_EQ(opened, std::vector<std::string>{*c.opened});
  } else {
    // GoogleTest evaluates the streamed message only when the check fails, so front() is never
    // called on an empty vector.
    EXPECT_TRUE(opened.empty()) << opened.front();
  }
  // Works in both directions: a changed or refused number must leave a log line, and a plain
  // fallback from an empty or absent record must not.
  EXPECT_EQ(client->fakes.log.Contains("CallUs"), c.explained);
}

const std::string kDialConfigured = std::string("tel://") + kConfigured;

// A device with nothing to dial with says so instead of doing nothing.
TEST(CallUsWithoutADialler, SaysTheCallCannotBeMade) {
  auto client = OnSettings("+7 (342) 111-22-33", kConfigured);
  client->fakes.app.SetOpens(false);
  ASSERT_TRUE(client->Tap("SettingsScreen/CallUs"));
  client->Frames(1);
  EXPECT_EQ(client->fakes.app.OpenedUrls().size(), 1u);
  EXPECT_TRUE(client->Visible("PopUp/Message"));
  EXPECT_EQ(client->Text("PopUp/Message"), "Не удалось открыть ссылку на этом устройстве.");
}

// A comma, semicolon or hash ends the number and what precedes it is kept, so "88005553535;123"
// dials 88005553535. Other foreign characters refuse the whole text, as in "123:456". "#31#" has
// nothing before its first hash and falls back to the setting. "tel:123;x" is cut to "tel:123" and
// still refused for its letters and colon.
INSTANTIATE_TEST_SUITE_P(
    Table, CallUs,
    ::testing::Values(
        CallCase{"FromTheRecord", "+7 (342) 111-22-33", kConfigured, "tel://+7 (342) 111-22-33",
                 false},
        CallCase{"EmptyInTheRecord", "", kConfigured, kDialConfigured, false},
        CallCase{"AbsentFromTheRecord", std::nullopt, kConfigured, kDialConfigured, false},
        CallCase{"PlainDigits", "83422000000", kConfigured, "tel://83422000000", false},
        CallCase{"AnExtension", "+7 (342) 200-00-01, доб. 5", kConfigured,
                 "tel://+7 (342) 200-00-01", true},
        CallCase{"APause", "88005553535;123", kConfigured, "tel://88005553535", true},
        CallCase{"ACode", "123#4", kConfigured, "tel://123", true},
        CallCase{"WithALetter", "+7 342 200 00 0a", kConfigured, kDialConfigured, true},
        CallCase{"WithASlash", "+7342/2000000", kConfigured, kDialConfigured, true},
        CallCase{"AnotherAddress", "//evil.example/x", kConfigured, kDialConfigured, true},
        CallCase{"AQuery", "123?x=1", kConfigured, kDialConfigured, true},
        CallCase{"AColon", "123:456", kConfigured, kDialConfigured, true},
        CallCase{"ALineBreak", "123\n456", kConfigured, kDialConfigured, true},
        CallCase{"ATab", "123\t456", kConfigured, kDialConfigured, true},
        CallCase{"NoDigitAtAll", "+ ( ) -", kConfigured, kDialConfigured, true},
        CallCase{"NonAsciiDigits", "８３４２", kConfigured, kDialConfigured, true},
        CallCase{"ACodeOnly", "#31#", kConfigured, kDialConfigured, true},
        // The setting is checked the same way as a number from the service.
        CallCase{"BadSetting", "", "tel:123;x", std::nullopt, true},
        CallCase{"BadRecordAndSetting", "abc", "x", std::nullopt, true},
        CallCase{"NoNumberAnywhere", "", "", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both numbers are valid here, so only the order of preference can decide. The blanks stay in the
// address as written.
TEST(CallUs, ARecordNumberWinsOverTheSettingWhateverItIs) {
  auto client = OnSettings("8 800 555-35-35", "+7 (000) 000-00-00");
  ASSERT_TRUE(client->Tap("SettingsScreen/CallUs"));
  EXPECT_EQ(client->fakes.app.OpenedUrls(), std::vector<std::string>{"tel://8 800 555-35-35"});
}

}  // namespace
}  // namespace rorizar::signin_test
