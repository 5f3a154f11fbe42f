#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/accessibility.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"
#include "shell/screens.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

bool Control(AccessibleRole role) {
  return role == AccessibleRole::Button || role == AccessibleRole::Toggle ||
         role == AccessibleRole::TextField;
}

// Every shown control and dialog under `root` that a screen reader could not name.
void Unnamed(const View& root, const std::string& where, std::vector<std::string>& out) {
  if (!root.ActiveInHierarchy()) return;
  const AccessibleRole role = RoleOf(root);
  if ((Control(role) || role == AccessibleRole::Dialog) && ShownOnScreen(root) &&
      AccessibleName(root).empty()) {
    out.push_back(where + ": " + root.Path() + " (" + std::string(RoleName(role)) + ")");
  }
  for (const auto& child : root.children()) Unnamed(*child, where, out);
}

// The customer's way through every screen, and every pop-up on it, in both languages: nothing
// they can use is left without a name.
TEST(AccessibleNames, EveryShownControlOnEveryScreenAndPopUpHasAName) {
  std::vector<std::string> unnamed;
  for (const char* language : {"Russian", "English"}) {
    auto client = SignedIn(language);
    AppManager& manager = Manager(*client);
    for (const ScreenEntry& entry : kScreens) {
      if (entry.index == Screen::Reserved) continue;
      manager.SwitchScreen(entry.index);
      client->Frames(3);
      View* screen = client->scene->Screens()[static_cast<std::size_t>(entry.index)];
      const std::string where = std::string(language) + " " + std::string(entry.name);
      Unnamed(*screen, where, unnamed);
      for (View* overlay : client->scene->Overlays()) Unnamed(*overlay, where, unnamed);
      if (entry.index == Screen::Addresses) {
        client->Tap("AddressesScreen/Tabs/MapTab");
        client->Frames(2);
        Unnamed(*screen, where + " map", unnamed);
      }
      // Each pop-up of the screen, opened alone.
      std::vector<Modal*> modals;
      screen->GetComponentsInChildren(modals, true);
      for (View* overlay : client->scene->Overlays())
        overlay->GetComponentsInChildren(modals, true);
      for (Modal* modal : modals) {
        View& view = modal->view();
        const bool was = view.activeSelf();
        view.SetActive(true);
        client->Frames(1);
        Unnamed(view, where + " with " + view.name(), unnamed);
        view.SetActive(was);
        client->Frames(1);
      }
    }
  }
  EXPECT_EQ(unnamed, std::vector<std::string>{});
}

// A control that shows no text of its own (an icon, an empty row template) gets its name from
// the layout's `label`: this finds those the walk above cannot show, in rows and hidden views.
bool HasTextSource(const View& view) {
  if (const auto* b = view.GetComponent<Button>(); b != nullptr && !b->label.empty()) return true;
  if (const auto* t = view.GetComponent<Toggle>(); t != nullptr && !t->label.empty()) return true;
  if (const auto* f = view.GetComponent<TextInput>()) {
    if (!f->label.empty() || !f->placeholder.empty()) return true;
  }
  std::vector<Label*> labels;
  view.GetComponentsInChildren(labels, true);
  if (!labels.empty()) return true;
  if (view.GetComponent<Button>() == nullptr && view.parent() != nullptr) {
    for (const auto& sibling : view.parent()->children()) {
      if (sibling.get() != &view && sibling->GetComponent<Label>() != nullptr) return true;
    }
  }
  return false;
}

void Nameless(const View& root, std::vector<std::string>& out) {
  if (Control(RoleOf(root)) && !HasTextSource(root)) out.push_back(root.Path());
  for (const auto& child : root.children()) Nameless(*child, out);
}

TEST(AccessibleNames, IconOnlyControlsAndRowTemplatesHaveALabel) {
  auto client = SignedIn();
  std::vector<std::string> nameless;
  for (View* root : client->scene->Screens()) Nameless(*root, nameless);
  for (View* root : client->scene->Overlays()) Nameless(*root, nameless);
  // Row templates by the names their files give them.
  const std::regex rootName(R"re("name"\s*:\s*"([^"]+)")re");
  for (const auto& file :
       std::filesystem::directory_iterator(ClientHarness::LayoutDir() + "/prefabs")) {
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string body = text.str();
    ASSERT_TRUE(std::regex_search(body, m, rootName)) << file.path();
    const PrefabRef prefab = client->scene->FindPrefab(m[1].str());
    if (!prefab) continue;  // a template of another layout's
    View& row = Instantiate(*prefab, *client->scene->Screens()[Screen::Home]);
    Nameless(row, nameless);
  }
  EXPECT_EQ(nameless, std::vector<std::string>{});
}

}  // namespace
}  // namespace rorizar::shell_test
