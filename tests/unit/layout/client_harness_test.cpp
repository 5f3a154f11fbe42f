#include "tests/fakes/client_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/demo_screen.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;

// A screen with a text field whose change events the demo controller counts, and whose back key
// quits.
ClientHarness::Options FieldLayout() {
  const std::map<std::string, std::string> files = {
      {"scene.json", R"({"screens": ["a.json"]})"},
      {"a.json", R"({"name": "A",
        "components": [{"type": "DemoScreen", "changesLabel": {"ref": "Changes"}}],
        "children": [
          {"name": "Changes", "components": [{"type": "Label"}]},
          {"name": "Field", "components": [{"type": "TextInput", "onValueChanged": "DemoScreen.Typed"}]}
        ]})"},
  };
  ClientHarness::Options options;
  options.files = [files](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  return options;
}

// Screens react to each change of a field (phone formatting, the code check), so typing must be
// one character per event and per frame, multi-byte characters whole, as a keyboard delivers it.
TEST(ClientHarnessType, DeliversOneWholeCharacterPerFrameEachAChangeEvent) {
  ClientHarness client(FieldLayout());
  auto* field = client.Get<TextInput>("A/Field");
  ASSERT_NE(field, nullptr);
  std::vector<std::pair<std::string, std::uint64_t>> changes;
  field->onValueChanged.AddListener(
      [&](const std::string& text) { changes.emplace_back(text, client.runtime.FrameCount()); });
  const std::uint64_t before = client.runtime.FrameCount();

  client.Type("A/Field", "Ёж7");

  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], std::make_pair(std::string("Ё"), before + 1));
  EXPECT_EQ(changes[1], std::make_pair(std::string("Ёж"), before + 2));
  EXPECT_EQ(changes[2], std::make_pair(std::string("Ёж7"), before + 3));
  EXPECT_EQ(client.runtime.FrameCount(), before + 3);
  EXPECT_EQ(client.Text("A/Changes"), "3") << "the layout's binding saw every change";
}

TEST(ClientHarnessBack, ReachesTheScreenInTheNextFrame) {
  ClientHarness client(FieldLayout());
  EXPECT_EQ(client.fakes.app.QuitCount(), 0);
  client.Back();
  EXPECT_EQ(client.fakes.app.QuitCount(), 1);
}

}  // namespace
}  // namespace rorizar
