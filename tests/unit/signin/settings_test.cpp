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
  Manager(*client).userInfo.user->tel_support = std::move(telSupport);
  Manager(*client).SwitchScreen(Screen::Settings);
  client->Frames(1);
  return client;
}

struct CallCase {
  const char* name;
  std::optional<std::string> telSupport;
  std::string setting;
  std::optional<std::string> opened;  // nothing when no address may be opened
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name;
}

class CallUs : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallUs, DialsTheRecordsNumberElseTheSettingAndOnlyAPhoneNumber) {
  ResetRecordDefaults reset;
  const CallCase& c = GetParam();
  auto client = OnSettings(c.telSupport, c.setting);
  ASSERT_TRUE(client->Tap("SettingsScreen/CallUs"));
  const auto& opened = client->fakes.app.OpenedUrls();
  if (c.opened) {
    EXPECT_EQ(opened, std::vector<std::string>{*c.opened});
  } else {
    EXPECT_TRUE(opened.empty()) << opened.front();
    EXPECT_TRUE(client->fakes.log.Contains("CallUs"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallUs,
    ::testing::Values(
        CallCase{"FromTheRecord", "+7 (342) 111-22-33", kConfigured, "tel://+7 (342) 111-22-33"},
        CallCase{"EmptyInTheRecord", "", kConfigured, std::string("tel://") + kConfigured},
        CallCase{"AbsentFromTheRecord", std::nullopt, kConfigured,
                 std::string("tel://") + kConfigured},
        CallCase{"PlainDigits", "83422000000", kConfigured, "tel://83422000000"},
        CallCase{"WithALetter", "+7 342 200 00 0a", kConfigured, std::nullopt},
        CallCase{"WithASlash", "+7342/2000000", kConfigured, std::nullopt},
        CallCase{"AnotherAddress", "//evil.example/x", kConfigured, std::nullopt},
        CallCase{"AQuery", "123?x=1", kConfigured, std::nullopt},
        CallCase{"AFragment", "123#4", kConfigured, std::nullopt},
        CallCase{"AColon", "123:456", kConfigured, std::nullopt},
        CallCase{"ALineBreak", "123\n456", kConfigured, std::nullopt},
        CallCase{"ATab", "123\t456", kConfigured, std::nullopt},
        CallCase{"NoDigitAtAll", "+ ( ) -", kConfigured, std::nullopt},
        CallCase{"NonAsciiDigits", "８３４２", kConfigured, std::nullopt},
        // The setting is checked the same way as a number from the service.
        CallCase{"BadSetting", "", "tel:123;x", std::nullopt},
        CallCase{"NoNumberAnywhere", "", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallUs, ARecordNumberWinsOverTheSettingWhateverItIs) {
  ResetRecordDefaults reset;
  auto client = OnSettings("8 800 555-35-35", "+7 (000) 000-00-00");
  ASSERT_TRUE(client->Tap("SettingsScreen/CallUs"));
  EXPECT_EQ(client->fakes.app.OpenedUrls(), std::vector<std::string>{"tel://8 800 555-35-35"});
}

}  // namespace
}  // namespace rorizar::signin_test
