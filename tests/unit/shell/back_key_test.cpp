#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// One kind of pop-up, panel or picker: the screen it lies on, how a customer opens it, and what
// the back key does to it.
struct PopUpCase {
  const char* name;
  Screen::Index screen;
  const char* view;  // the pop-up's root
  // Opens it; null: it is switched on directly, as its controller does.
  std::function<void(ClientHarness&)> open;
  bool held = false;  // a pop-up that keeps the back key while it works
};

std::vector<PopUpCase> PopUpCases() {
  return {
      {"HistoryPanel", Screen::Home, "HomeScreen/HistoryPanel",
       [](ClientHarness& c) { c.Tap("HomeScreen/HistoryButton"); }},
      {"BirthDatePicker", Screen::Profile, "ProfileScreen/DatePicker",
       [](ClientHarness& c) { c.Tap("ProfileScreen/BirthDate"); }},
      {"GenderPicker", Screen::Profile, "ProfileScreen/GenderPicker",
       [](ClientHarness& c) { c.Tap("ProfileScreen/Gender"); }},
      {"CardChoice", Screen::Payment, "PaymentScreen/ChoseCardPopUp", nullptr},
      {"NoCardNotice", Screen::Payment, "PaymentScreen/GoToSettingsPopUp", nullptr},
      {"GroupBubble", Screen::Addresses, "AddressesScreen/Map/Bubble",
       [](ClientHarness& c) {
         c.Tap("AddressesScreen/Tabs/MapTab");
         c.Frames(1);
         c.Find("AddressesScreen/Map/Bubble")->SetActive(true);
       }},
      {"Message", Screen::Home, "PopUp",
       [](ClientHarness& c) {
         Panel(c).ShowMessage("Сообщение", 30);
         c.RunFor(0.5);
       }},
      {"WebPage", Screen::Profile, "WebViewWindow", nullptr},
      {"OrderFollowUp", Screen::Payment, "PaymentScreen/TimerPopUp", nullptr, true},
  };
}

void PrintTo(const PopUpCase& c, std::ostream* out) {
  *out << c.name;
}

class BackKeyClosesPopUps : public ::testing::TestWithParam<PopUpCase> {};

// Back closes what lies on top and nothing more: the screen stays, the client goes on.
TEST_P(BackKeyClosesPopUps, TheTopmostFirstAndTheScreenStays) {
  const PopUpCase& c = GetParam();
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  if (c.screen != Screen::Home) manager.SwitchScreen(c.screen);
  client->Frames(2);
  const std::string screen = client->scene->Screens()[c.screen]->name();
  if (c.open) {
    c.open(*client);
  } else {
    client->Find(c.view)->SetActive(true);
  }
  client->Frames(1);
  ASSERT_TRUE(client->Visible(c.view)) << "the pop-up did not open";

  client->Back();
  client->RunFor(0.5);  // a fading pop-up has faded out
  EXPECT_EQ(client->Visible(c.view), c.held);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{screen});
  EXPECT_EQ(client->fakes.app.QuitCount(), 0);

  if (c.held) return;
  // With nothing on top any more, the key is the screen's again.
  client->Back();
  client->Frames(1);
  if (c.screen == Screen::Home) {
    EXPECT_EQ(client->fakes.app.QuitCount(), 1);
  } else {
    EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"HomeScreen"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BackKeyClosesPopUps, ::testing::ValuesIn(PopUpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BackKey, ClosesStackedPopUpsOneAtATimeFromTheTop) {
  auto client = SignedIn();
  Manager(*client).SwitchScreen(Screen::Profile);
  client->Frames(2);
  client->Tap("ProfileScreen/BirthDate");
  Panel(*client).ShowMessage("Сохранено", 30);
  client->RunFor(0.5);
  ASSERT_TRUE(client->Visible("PopUp"));
  ASSERT_TRUE(client->Visible("ProfileScreen/DatePicker"));

  client->Back();
  client->RunFor(0.5);
  EXPECT_FALSE(client->Visible("PopUp"));
  EXPECT_TRUE(client->Visible("ProfileScreen/DatePicker"));
  client->Back();
  client->Frames(1);
  EXPECT_FALSE(client->Visible("ProfileScreen/DatePicker"));
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"ProfileScreen"});
  client->Back();
  client->Frames(1);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"HomeScreen"});
  EXPECT_EQ(client->fakes.app.QuitCount(), 0);
}

// Signed out, the phone screen is where the client starts: the screen before it belongs to the
// session that ended, so Back quits rather than showing it.
TEST(BackKey, QuitsOnThePhoneScreenAfterASignOut) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Profile);
  manager.SwitchScreen(Screen::PhoneEntry);
  client->Back();
  client->Frames(1);
  EXPECT_EQ(client->fakes.app.QuitCount(), 1);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
}

}  // namespace
}  // namespace rorizar::shell_test
