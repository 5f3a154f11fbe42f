/*
 * Taps the bottom bar of a signed-in client and compares the colours of all four positions with an
 * expected pattern, along with the screen shown. One helper reads the colours from the scene and
 * another builds the pattern, both in the order of the same list of names, so a position means the
 * same in each.
 */
#include <gtest/gtest.h>

#include "shell/bottom_bar.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// The order is the contract: an index into this list is the position used by the helpers and
// cases.
const char* const kButtons[] = {"Home", "Address", "Specials", "Settings"};

// The colour of each bar position's image and caption.
std::vector<std::pair<Color, Color>> BarColours(ClientHarness& client) {
  std::vector<std::pair<Color, Color>> out;
  for (const char* name : kButtons) {
    const std::string at = std::string("BottomBar/") + name;
    out.emplace_back(client.Get<Image>(at + "/Icon")->color,
                     client.Get<Label>(at + "/Caption")->color);
  }
  return out;
}

std::vector<std::pair<Color, Color>> Highlighted(std::size_t position) {
  std::vector<std::pair<Color, Color>> out(4, {BottomBar::kIdle, BottomBar::kIdle});
  // The index is not checked, so `position` must be from 0 to 3.
  out[position] = {BottomBar::kActive, BottomBar::kActive};
  return out;
}

TEST(BottomBar, EachButtonHighlightsItselfAndSwitchesToItsScreen) {
  struct Case {
    std::size_t position;
    std::int32_t screen;
    const char* shown;
  };
  auto client = SignedIn();
  // Home comes last, so that tapping it is a real switch away from another screen.
  for (const Case& c :
       {Case{2, Screen::Specials, "SpecialsScreen"}, Case{1, Screen::Addresses, "AddressesScreen"},
        Case{3, Screen::Profile, "ProfileScreen"}, Case{0, Screen::Home, "HomeScreen"}}) {
    client->Tap(std::string("BottomBar/") + kButtons[c.position]);
    EXPECT_EQ(BarColours(*client), Highlighted(c.position)) << kButtons[c.position];
    EXPECT_EQ(Manager(*client).activeScreenIndex, c.screen);
    EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{c.shown});
    EXPECT_TRUE(client->Visible("BottomBar"));
  }
}

TEST(BottomBar, TheHighlightSurvivesTheBackKey) {
  auto client = SignedIn();
  client->Tap("BottomBar/Specials");
  client->Back();
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"HomeScreen"});
  // Home is shown, yet position 2, Specials, stays lit: going back changes the screen without
  // repainting the bar.
  EXPECT_EQ(BarColours(*client), Highlighted(2));
}

TEST(BottomBar, AllDisablePaintsEveryPositionIdle) {
  auto client = SignedIn();
  client->Tap("BottomBar/Address");
  client->Get<BottomBar>("BottomBar")->AllDisable();
  EXPECT_EQ(BarColours(*client),
            (std::vector<std::pair<Color, Color>>(4, {BottomBar::kIdle, BottomBar::kIdle})));
  EXPECT_EQ(Manager(*client).activeScreenIndex, Screen::Addresses) << "AllDisable switched screens";
}

TEST(BottomBar, TheColoursAreTheBarsOwn) {
  EXPECT_EQ(BottomBar::kActive, Color::Rgba(41, 209, 36, 255));
  EXPECT_EQ(BottomBar::kIdle, Color::Rgba(0, 33, 74, 255));
}

}  // namespace
}  // namespace rorizar::shell_test
