/*
 * Checks that the screens listed in scene.json stand in the order of the client's screen indexes,
 * and that a layout may pass a screen to a handler by name. The table tests take the project's
 * real layout, swap in altered texts through RealLayoutWith and compare the string that LoadError
 * returns, so only the altered part can be at fault. The last test runs clients on the unaltered
 * layout and taps its buttons.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "app/client_components.hpp"
#include "app/layout_loader.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;

// The project's layout with some files replaced by the test's own texts.
LayoutFiles RealLayoutWith(std::map<std::string, std::string> replaced) {
  LayoutFiles folder = LayoutFolder(ClientHarness::LayoutDir());
  // The explicit optional gives both branches of the conditional one type. A path that is not
  // replaced falls through to the real folder.
  return [folder, replaced = std::move(replaced)](const std::string& path) {
    auto it = replaced.find(path);
    return it != replaced.end() ? std::optional<std::string>(it->second) : folder(path);
  };
}

// The path must name a file that exists in the layout folder, because the optional is dereferenced
// directly.
std::string RealFile(const std::string& path) {
  return *LayoutFolder(ClientHarness::LayoutDir())(path);
}

// The real scene.json with one text replaced, which must be there.
std::string SceneWith(const std::string& from, const std::string& to) {
  std::string scene = RealFile("scene.json");
  const auto at = scene.find(from);
  // The search text includes line breaks and indentation, so reformatting scene.json can end up
  // here. std::string::replace would throw for npos anyway, but without saying which text is gone.
  if (at == std::string::npos) throw std::runtime_error("scene.json has no " + from);
  return scene.replace(at, from.size(), to);
}

// A layout that loads gives "(accepted)", which then shows up as an ordinary mismatch in the
// caller. Exceptions other than LayoutError pass through.
std::string LoadError(const LayoutFiles& files) {
  fakes::FakePlatform fakes;
  Scene scene(fakes.platform());
  try {
    LoadLayout(scene, ClientComponents(), files);
  } catch (const LayoutError& e) {
    return e.what();
  }
  return "(accepted)";
}

struct BrokenRegistry {
  const char* name;
  std::map<std::string, std::string> files;
  std::string expected;
};

void PrintTo(const BrokenRegistry& c, std::ostream* os) {
  *os << c.name;
}

class RegistryOrder : public ::testing::TestWithParam<BrokenRegistry> {};

TEST_P(RegistryOrder, IsRefusedWithOneMessage) {
  const BrokenRegistry& c = GetParam();
  EXPECT_EQ(LoadError(RealLayoutWith(c.files)), c.expected);
}

// The first index that does not fit is the one reported. With home and specials swapped, index 2
// holds specials.json where HomeScreen is expected, index 3 still fits, and index 4 is not
// mentioned. AnotherScreensController keeps the order but puts a foreign controller on the root,
// so the message also tells where that controller belongs. Dropping reserved.json moves the later
// screens down by one, yet the message expected is about the count, 11 against 12, not about a
// screen that moved.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryOrder,
    ::testing::Values(
        BrokenRegistry{"TwoScreensSwapped",
                       {{"scene.json", SceneWith(R"("screens/home.json",
    "screens/addresses.json",
    "screens/specials.json")",
                                                 R"("screens/specials.json",
    "screens/addresses.json",
    "screens/home.json")")}},
                       "scene.json: /screens/2: screen 2 (Home, screens/specials.json) has no "
                       "HomeScreen on its root"},
        // A screen whose controller is not written yet is still checked: it may not stand where
        // another screen's controller is expected, nor carry one.
        BrokenRegistry{"AControllerlessScreenInAControllersPlace",
                       {{"scene.json", SceneWith(R"("screens/settings.json",
    "screens/feedback.json")",
                                                 R"("screens/feedback.json",
    "screens/settings.json")")}},
                       "scene.json: /screens/7: screen 7 (Settings, screens/feedback.json) has no "
                       "SettingsScreen on its root"},
        BrokenRegistry{"AnotherScreensController",
                       {{"screens/addresses.json",
                         R"({"name": "AddressesScreen", "components": [{"type": "Canvas"},
                             {"type": "SettingsScreen"}]})"}},
                       "scene.json: /screens/3: screen 3 (Addresses, screens/addresses.json) "
                       "carries SettingsScreen, the controller of Settings at index 7"},
        BrokenRegistry{"OneScreenMissing",
                       {{"scene.json", SceneWith(R"(    "screens/reserved.json",
)",
                                                 "")}},
                       "scene.json: /screens: the registry has 11 screens; the client needs 12, "
                       "from PhoneEntry to Agreement"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadScreenArgument {
  const char* name;
  std::string argument;
  std::string expected;  // the end of the message, after the file and the entry's path
};

void PrintTo(const BadScreenArgument& c, std::ostream* os) {
  *os << c.name;
}

// The plain TEST of the same name further down does not use this fixture; the parameterised suite
// is registered as Table/ScreenArguments.
class ScreenArguments : public ::testing::TestWithParam<BadScreenArgument> {};

TEST_P(ScreenArguments, ThatNameNoScreenAreRefused) {
  const BadScreenArgument& c = GetParam();
  std::string login = RealFile("screens/login.json");
  const std::string named = R"({"screen": "Settings"})";
  const auto at = login.find(named);
  ASSERT_NE(at, std::string::npos);
  login.replace(at, named.size(), c.argument);

  const std::string error = LoadError(RealLayoutWith({{"screens/login.json", login}}));
  // rfind from position 0 is a prefix test. The child's number is left open, so the button may
  // move within login.json.
  EXPECT_EQ(error.rfind("screens/login.json: /children/", 0), 0u) << error;
  // Sizes are unsigned, so with a shorter message the subtraction below would wrap round.
  ASSERT_GE(error.size(), c.expected.size()) << error;
  EXPECT_EQ(error.substr(error.size() - c.expected.size()), c.expected) << error;
}

// A wrong value is reported at /screen, but an extra key at the argument itself, because then the
// object as a whole has the wrong form.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenArguments,
    ::testing::Values(BadScreenArgument{"UnknownName", R"({"screen": "Setings"})",
                                        "/onClick/args/0/screen: unknown screen 'Setings'"},
                      BadScreenArgument{"NotAName", R"({"screen": 7})",
                                        "/onClick/args/0/screen: expected a screen name"},
                      BadScreenArgument{
                          "OtherKey", R"({"screen": "Settings", "again": true})",
                          R"(/onClick/args/0: an object argument is {"screen": "<name>"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every button the layout binds to a named screen leads to that screen's index.
TEST(ScreenArguments, NamedScreensLeadToTheirIndex) {
  struct Case {
    std::int32_t shownFirst;
    const char* button;
    std::int32_t leadsTo;
  };
  for (const Case& c : {Case{Screen::PhoneEntry, "LoginScreen/Support", Screen::Settings},
                        Case{Screen::Agreement, "AgreementScreen/City", Screen::CityChoice},
                        Case{Screen::Profile, "ProfileScreen/Settings", Screen::Settings},
                        Case{Screen::Profile, "ProfileScreen/Feedback", Screen::Feedback}}) {
    // A new client for each case keeps the screen reached by one tap from being the start of the
    // next.
    ClientHarness client;
    client.Frames(1);
    AppManager* manager = client.Get<AppManager>("AppManager");
    ASSERT_NE(manager, nullptr);
    // The button belongs to this screen, so the screen is shown and given a frame before the tap.
    manager->SwitchScreen(c.shownFirst);
    client.Frames(1);
    ASSERT_TRUE(client.Tap(c.button)) << c.button;
    EXPECT_EQ(manager->activeScreenIndex, c.leadsTo) << c.button;
  }
}

}  // namespace
}  // namespace rorizar
