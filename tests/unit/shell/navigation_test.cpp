/*
 * Walks a whole client through screen switches, the back key, the payment screen and session
 * loading, and checks what is visible, the active and previous index, and the log. Each test
 * builds its own client: SignedIn stores a session before the scene starts and so begins on the
 * home screen, FirstStart begins on phone entry. Results of SwitchScreen are checked right after
 * the call with no frame between, so the switch must be complete when it returns. Most
 * expectations about going back follow from the pair activeScreenIndex and prevScreenIndex, which
 * every accepted switch updates together.
 */
#include <gtest/gtest.h>

#include "platform/ui/canvas.hpp"
#include "shell/payment_entry.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// Counts how often its screen passes through activation.
class ActivationCounter final : public Component {
  RORIZAR_COMPONENT(ActivationCounter)
 public:
  // Reaches 1 as soon as the component is added to a shown screen, because an active view enables
  // it at once. A later rise means the screen was hidden and shown again.
  int enables = 0;

 protected:
  void OnEnable() override { ++enables; }
};

// One row: who is using the client, whether the bar is showing beforehand, the target screen, and
// whether the bar must show afterwards. Having barBefore differ from barAfter makes the switch
// itself do the work: {true, false, Home, true} has to bring the bar up, {true, true, Code, false}
// has to take it down.
struct BarCase {
  bool signedIn;
  bool barBefore;
  std::int32_t screen;
  bool barAfter;
};

class SwitchScreenBar : public ::testing::TestWithParam<BarCase> {};

// The bar is the signed-in customer's: never on the sign-in screens or the agreement, never
// while signed out, whatever it showed before.
TEST_P(SwitchScreenBar, ShowsOnlyForASignedInCustomerPastTheSignIn) {
  const BarCase& c = GetParam();
  auto client = c.signedIn ? SignedIn() : FirstStart();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(
      Screen::CityChoice);  // away from screen 0, so that every index below is a real change
  // Forced only after the first switch, since that switch sets the bar by the same rule and would
  // overwrite an earlier value.
  client->Find("BottomBar")->SetActive(c.barBefore);

  manager.SwitchScreen(c.screen);
  EXPECT_EQ(client->Visible("BottomBar"), c.barAfter);
  const std::vector<View*>& screens = client->scene->Screens();
  // The registry is indexed by the Screen constants, so its order and theirs must stay in step.
  const std::string chosen = screens[static_cast<std::size_t>(c.screen)]->name();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{chosen});
  for (View* screen : screens) {
    // A screen's canvas has to follow its visibility: on for the chosen screen, off for all the
    // others.
    EXPECT_EQ(screen->GetComponent<Canvas>()->enabled, screen->name() == chosen) << screen->name();
  }
  EXPECT_EQ(manager.activeScreenIndex, c.screen);
  EXPECT_EQ(manager.prevScreenIndex, Screen::CityChoice);
}

// The CityChoice row targets the screen the test body has already switched to, so it checks that
// the bar is corrected even when the screen itself stays put. The previous index is CityChoice
// there too, as a repeated switch moves the active index into it.
INSTANTIATE_TEST_SUITE_P(Table, SwitchScreenBar,
                         ::testing::Values(BarCase{true, true, Screen::PhoneEntry, false},
                                           BarCase{true, true, Screen::Code, false},
                                           BarCase{true, false, Screen::Home, true},
                                           BarCase{true, false, Screen::Addresses, true},
                                           BarCase{true, false, Screen::Specials, true},
                                           BarCase{true, false, Screen::Profile, true},
                                           BarCase{true, false, Screen::Settings, true},
                                           BarCase{true, false, Screen::Payment, true},
                                           BarCase{true, true, Screen::Agreement, false},
                                           BarCase{false, true, Screen::Home, false},
                                           BarCase{false, true, Screen::Settings, false},
                                           BarCase{false, true, Screen::CityChoice, false},
                                           BarCase{false, false, Screen::Code, false}),
                         [](const auto& info) {
                           // Builds names that start like SignedInShownTo or SignedOutHiddenTo and
                           // end in the screen's name. GoogleTest requires them to be unique, so
                           // two rows may not share the same sign-in state, bar state and screen.
                           return std::string(info.param.signedIn ? "SignedIn" : "SignedOut") +
                                  (info.param.barBefore ? "Shown" : "Hidden") + "To" +
                                  std::string(ScreenName(info.param.screen));
                         });

TEST(SwitchScreen, TheShownScreenIsLeftInPlace) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  auto& counter = client->Find("HomeScreen")->AddComponent<ActivationCounter>();
  // The counting below starts from this 1: the home screen was already active when the counter was
  // added.
  ASSERT_EQ(counter.enables, 1);

  manager.SwitchScreen(Screen::Home);
  EXPECT_EQ(counter.enables, 1) << "the home screen went through activation again";
  EXPECT_TRUE(client->Visible("HomeScreen"));
  EXPECT_EQ(manager.activeScreenIndex, Screen::Home);
  // Switching to the shown screen skips activation but still records it as the previous one, so
  // both indices now name the home screen.
  EXPECT_EQ(manager.prevScreenIndex, Screen::Home);

  manager.SwitchScreen(Screen::Addresses);
  manager.SwitchScreen(Screen::Home);
  // Leaving runs no activation and coming back runs one, hence 1 + 1 = 2.
  EXPECT_EQ(counter.enables, 2);
}

TEST(SwitchScreen, AnIndexOutsideTheRegistryChangesNothing) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Addresses);
  // One index below zero, one just outside the registry and one far beyond it. If the registry
  // grows until it has an index 12, that value must move up, here and in the log check below.
  for (std::int32_t index : {-1, 12, 1000}) {
    manager.SwitchScreen(index);
    EXPECT_EQ(manager.activeScreenIndex, Screen::Addresses) << index;
    // The previous index is still Home, from the switch to Addresses. A refused switch that moved
    // it would send the back key to the wrong screen.
    EXPECT_EQ(manager.prevScreenIndex, Screen::Home) << index;
    EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"AddressesScreen"}) << index;
    EXPECT_TRUE(client->Visible("BottomBar"));
  }
  EXPECT_TRUE(client->fakes.log.Contains("SwitchScreen: no screen at index 12"));
}

// The fake app only counts the request to quit, so the client lives on and the home screen must
// still be up.
TEST(BackKey, QuitsOnTheHomeScreen) {
  auto client = SignedIn();
  client->Back();
  EXPECT_EQ(client->fakes.app.QuitCount(), 1);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"HomeScreen"});
}

// There is one remembered screen, not a history. After Home, Profile, Settings the pair is active
// Settings, previous Profile; the first Back swaps them and the second swaps them again, so Home
// is never reached and nothing quits.
TEST(BackKey, ReturnsToThePreviousScreenOneStepDeep) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Profile);
  manager.SwitchScreen(Screen::Settings);

  client->Back();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"ProfileScreen"});
  client->Back();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"SettingsScreen"});
  EXPECT_EQ(client->fakes.app.QuitCount(), 0);
}

TEST(BackKey, IsTestedOnceAFrameWhateverTheScreen) {
  auto client = FirstStart();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Code);
  // Frames without a key press must leave the screen alone.
  client->Frames(5);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"CodeScreen"});
  client->Back();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
  EXPECT_EQ(client->fakes.app.QuitCount(), 0);
  // One press gives one step. Were it handled again in a later frame, the swap of active and
  // previous would bring CodeScreen back.
  client->Frames(5);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
}

// The layout's button and a direct BackButton call follow the same one-step rule as the key:
// Profile, Settings, back to Profile, then back to Settings.
TEST(BackButton, SwitchesToThePreviousScreenFromTheLayoutsBackButtons) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.SwitchScreen(Screen::Profile);
  client->Tap("ProfileScreen/Settings");
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"SettingsScreen"});
  client->Tap("SettingsScreen/Back");
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"ProfileScreen"});
  manager.BackButton();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"SettingsScreen"});
}

// Stands in for the payment screen's controller.
class PaymentProbe final : public Component, public PaymentEntry {
  RORIZAR_COMPONENT(PaymentProbe)
 public:
  // Visibility is recorded during the call, because by the time the test looks, the screen is
  // shown whichever came first.
  void InitializePayment(const Rorizar& vodomat) override {
    calls.push_back(vodomat);
    wasShown = view().ActiveInHierarchy();
  }
  std::vector<Rorizar> calls;
  bool wasShown = false;
};

// Only the probe may answer on the payment screen, whatever controller the layout has there.
PaymentProbe* ReplacePaymentController(ClientHarness& client) {
  View* screen = client.scene->Screens()[Screen::Payment];
  std::vector<PaymentEntry*> existing;
  screen->GetComponentsInChildren(existing, true);
  // The entries came from a component search, so the cast across from the interface to Component
  // finds its target. The probe is added after this loop, as it is a PaymentEntry too and would
  // otherwise be destroyed with the rest.
  for (PaymentEntry* entry : existing) Destroy(*dynamic_cast<Component*>(entry));
  return &screen->AddComponent<PaymentProbe>();
}

TEST(PaymentScreen, SwitchesToThePaymentScreenThenPreparesThePurchase) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  PaymentProbe* probe = ReplacePaymentController(*client);
  // Moves off the home screen so that the previous index checked below can only come from this
  // switch.
  manager.SwitchScreen(Screen::Addresses);
  Rorizar machine;
  machine.id = "17";
  machine.externalNumber = 404;
  machine.address = "Ленина, 1";
  manager.State().currentVodomats =
      MachineSelection::Whole(std::make_shared<const Vodomats>(Vodomats{{machine}}));

  manager.PaymentScreen(manager.State().currentVodomats[0]);
  EXPECT_EQ(manager.activeScreenIndex, Screen::Payment);
  EXPECT_EQ(manager.prevScreenIndex, Screen::Addresses);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"PaymentScreen"});
  // Stops the test here if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(probe->calls.size(), 1u);
  EXPECT_EQ(probe->calls[0], machine);
  EXPECT_TRUE(probe->wasShown) << "the purchase was prepared before its screen was shown";
}

TEST(PaymentScreen, WithoutAPaymentControllerItIsLogged) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  // The helper has already cleared the layout's own controllers; destroying the probe it returns
  // leaves the screen with none.
  Destroy(*ReplacePaymentController(*client));
  manager.PaymentScreen(Rorizar{});
  // The switch comes before the search for a controller, so the payment screen is shown even
  // though the purchase cannot be prepared.
  EXPECT_EQ(manager.activeScreenIndex, Screen::Payment);
  EXPECT_TRUE(client->fakes.log.Contains("PaymentScreen: no payment controller on screen " +
                                         std::to_string(Screen::Payment)));
}

TEST(LoadUser, ReplacesTheSessionWithTheStoredOne) {
  auto client = SignedIn();
  AppManager& manager = Manager(*client);
  manager.State().userInfo.user->fullname = "changed in memory";
  // The stored text has a token but no user, so a load that merged into the old record would leave
  // the changed fullname behind.
  client->fakes.store.SetString("userInfo", R"({"access_token":"session-token-2"})");
  manager.LoadUser();
  EXPECT_EQ(manager.State().userInfo.access_token, "session-token-2");
  // Read into a new record: nothing of the old one is kept.
  EXPECT_EQ(manager.State().userInfo.user, User{});

  // Malformed JSON: the load must give up before touching the state, which keeps the token from
  // the previous load, and must say so in the log.
  client->fakes.store.SetString("userInfo", "{broken");
  manager.LoadUser();
  EXPECT_EQ(manager.State().userInfo.access_token, "session-token-2")
      << "a damaged text replaced it";
  EXPECT_TRUE(client->fakes.log.Contains("LoadUser: the stored session cannot be read"));
}

}  // namespace
}  // namespace rorizar::shell_test
