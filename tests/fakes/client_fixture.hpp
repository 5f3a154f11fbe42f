#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/web_handler.hpp"
#include "shell/app_manager.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/pop_up.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::fakes {

// What the tests of every area ask of a client: its three shared controllers, a client that has
// not started yet, and which registry screen is shown.

inline AppManager& Manager(ClientHarness& client) {
  AppManager* manager = client.Get<AppManager>("AppManager");
  if (manager == nullptr) throw std::runtime_error("the layout has no AppManager");
  return *manager;
}

inline WebHandler& Web(ClientHarness& client) {
  return client.scene->AppObject<WebHandler>();
}

inline MachineCatalogue& Catalogue(ClientHarness& client) {
  return client.scene->AppObject<MachineCatalogue>();
}

inline PopUp& Panel(ClientHarness& client) {
  PopUp* popUp = client.Get<PopUp>("PopUp");
  if (popUp == nullptr) throw std::runtime_error("the layout has no PopUp");
  return *popUp;
}

// A client whose scene has not started yet, so a test can fill the store, change the manager's
// scene values or add views before start-up runs.
inline std::unique_ptr<ClientHarness> Unstarted(
    std::vector<std::pair<std::string, std::string>> settings = {},
    std::string language = "Russian") {
  ClientHarness::Options options;
  options.settings = std::move(settings);
  options.language = std::move(language);
  options.start = false;
  return std::make_unique<ClientHarness>(std::move(options));
}

// The index of the registry screen that is shown, -1 for none, -2 for more than one.
inline int ShownScreen(ClientHarness& client) {
  int shown = -1;
  const auto& screens = client.scene->Screens();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (!screens[i]->ActiveInHierarchy()) continue;
    shown = shown == -1 ? static_cast<int>(i) : -2;
  }
  return shown;
}

// The indexes of the registry screens that are shown.
inline std::vector<int> ShownScreenIndexes(ClientHarness& client) {
  std::vector<int> shown;
  const auto& screens = client.scene->Screens();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (screens[i]->ActiveInHierarchy()) shown.push_back(static_cast<int>(i));
  }
  return shown;
}

// The root names of the registry screens that are shown.
inline std::vector<std::string> ShownScreenNames(ClientHarness& client) {
  std::vector<std::string> shown;
  for (View* screen : client.scene->Screens()) {
    if (screen->ActiveInHierarchy()) shown.push_back(screen->name());
  }
  return shown;
}

}  // namespace rorizar::fakes
