#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rorizar {

// The screen registry by name: a screen's index is its position in the layout's list of
// screens, and this is the one place that says which screen stands where. Code switches with
// these names (`SwitchScreen(Screen::Home)`), the layout names screens in handler arguments
// (`{"screen": "Settings"}`), and the loader refuses a registry whose order differs.
//
// An unscoped enumeration inside a struct, so that a name converts to the 32-bit index the
// manager and the layout's bound handlers take.
struct Screen {
  enum Index : std::int32_t {
    PhoneEntry = 0,
    Code = 1,
    Home = 2,
    Addresses = 3,
    Specials = 4,
    CityChoice = 5,
    Profile = 6,
    Settings = 7,
    Feedback = 8,
    // Kept empty so that the payment and agreement screens stay at the indexes the client
    // switches to; nothing leads here.
    Reserved = 9,
    Payment = 10,
    Agreement = 11,
  };
};

struct ScreenEntry {
  Screen::Index index;
  std::string_view name;
  // The controller the screen's root carries; empty for a screen without one.
  std::string_view controller;
};

inline constexpr std::array<ScreenEntry, 12> kScreens{{
    {Screen::PhoneEntry, "PhoneEntry", "LoginScreen"},
    {Screen::Code, "Code", "CodeWindowAnimation"},
    {Screen::Home, "Home", "HomeScreen"},
    {Screen::Addresses, "Addresses", "AddressesScreen"},
    {Screen::Specials, "Specials", "SpecilasScreen"},
    {Screen::CityChoice, "CityChoice", "PickCityScreen"},
    {Screen::Profile, "Profile", "UserProfileScreen"},
    {Screen::Settings, "Settings", "SettingsScreen"},
    {Screen::Feedback, "Feedback", "FeedbackScreen"},
    {Screen::Reserved, "Reserved", ""},
    {Screen::Payment, "Payment", "PaymentScreen"},
    {Screen::Agreement, "Agreement", "AgreementScreen"},
}};

// The list is in index order; a mistake here would silently send every switch elsewhere.
constexpr bool ScreensInIndexOrder() {
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    if (static_cast<std::size_t>(kScreens[i].index) != i) return false;
  }
  return true;
}
static_assert(ScreensInIndexOrder());

constexpr std::optional<Screen::Index> ScreenNamed(std::string_view name) {
  for (const ScreenEntry& entry : kScreens) {
    if (entry.name == name) return entry.index;
  }
  return std::nullopt;
}

constexpr std::string_view ScreenName(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kScreens.size()) return {};
  return kScreens[static_cast<std::size_t>(index)].name;
}

}  // namespace rorizar
