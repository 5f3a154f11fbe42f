/*
 * Exercises the loading of JSON layouts into a scene, from broken files that must be refused to a
 * demo screen that runs. The loader reads files through a function from path to text, so tests can
 * serve them from memory, from a folder or from a mixture. The error and settings tests call
 * LoadLayout on a bare scene and step no frames; the demo tests use ClientHarness, which also runs
 * the frame loop. A refusal arrives as a LayoutError whose text gives the file, the place in it
 * and the reason.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/client_components.hpp"
#include "app/demo_screen.hpp"
#include "app/layout_loader.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;

// The map is moved into the returned function, which therefore owns its files and can outlive the
// caller. A path that is not in the map gives nullopt, which the loader reports as "file not
// found".
LayoutFiles InMemory(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

// A small valid scene with one prefab and one screen. A case that uses it must supply row.json and
// a.json too, or loading stops at the missing file instead of the intended mistake.
constexpr const char* kScene = R"({"settings": {"servAddress": "http://x"}, "prefabs": ["row.json"],
  "screens": ["a.json"], "overlays": []})";
// The caption reference resolves to the row's own child. The BrokenPrefab case swaps in a row
// whose reference finds nothing.
constexpr const char* kRow =
    R"({"name": "Row", "components": [{"type": "DemoRow", "caption": {"ref": "Caption"}}],
  "children": [{"name": "Caption", "components": [{"type": "Label"}]}]})";

struct BrokenLayout {
  // Also serves as the googletest case name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  const char* name;
  // Everything the loader can see in this case, keyed by path; an empty map means that even
  // scene.json is missing.
  std::map<std::string, std::string> files;
  std::string expected;  // the whole message
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BrokenLayout& c, std::ostream* os) {
  *os << c.name;
}

class LayoutErrors : public ::testing::TestWithParam<BrokenLayout> {};

TEST_P(LayoutErrors, AreRefusedWithOneMessageNamingFileAndEntry) {
  const BrokenLayout& c = GetParam();
  fakes::FakePlatform fakes;
  Scene scene(fakes.platform());
  try {
    LoadLayout(scene, ClientComponents(), InMemory(c.files));
    // FAIL() returns from the test, so the check of the scene below runs only after a refusal.
    FAIL() << "the layout was accepted";
  } catch (const LayoutError& e) {
    // Compared whole, so a change to the wording or the reported place breaks the case. The
    // std::string on one side makes this a comparison of text.
    EXPECT_EQ(e.what(), c.expected);
  }
  // Nothing was woken: the half-built scene is simply dropped.
  for (View* root : scene.Roots()) {
    std::vector<DemoScreen*> screens;
    root->GetComponentsInChildren(screens, true);
    // Zero routines shows that a controller already created was not started. Cases that fail
    // before any DemoScreen exists have nothing to check here.
    for (auto* s : screens) EXPECT_EQ(s->RunningRoutines(), 0u);
  }
}

// Only a.json varies, so the mistake in it is the sole difference from a layout that loads.
std::map<std::string, std::string> WithScreen(std::string screen) {
  return {{"scene.json", kScene}, {"row.json", kRow}, {"a.json", std::move(screen)}};
}

// Each message reads file, place, reason, and the place is a path into the JSON with positions
// counted from 0. "/components/0/txt" is the field txt of the first component, and a lone "/" is
// the file as a whole. Of two views with the same name the later is reported, hence
// "/children/1/name". A handler can fail in two ways, kept apart by two cases: the controller
// exists but lacks the handler, or the scene has no such controller.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutErrors,
    ::testing::Values(
        BrokenLayout{"MissingScene", {}, "scene.json: /: file not found"},
        BrokenLayout{"NotJson",
                     {{"scene.json", "{\"screens\": ["}},
                     "scene.json: /: not valid JSON: "
                     "The JSON document has an improper structure: "
                     "missing or superfluous commas, braces, missing "
                     "keys, etc."},
        BrokenLayout{"UnknownSceneKey",
                     {{"scene.json", R"({"screen": []})"}},
                     "scene.json: /screen: unknown key 'screen'"},
        BrokenLayout{"MissingFile",
                     {{"scene.json", R"({"screens": ["nope.json"]})"}},
                     "nope.json: /: file not found"},
        BrokenLayout{
            "FileOutsideFolder",
            {{"scene.json", R"({"screens": ["../etc/passwd"]})"}},
            "scene.json: /screens/0: a layout file is a relative path inside the layout folder"},
        BrokenLayout{"UnknownComponent",
                     WithScreen(R"({"name": "A", "components": [{"type": "Labl"}]})"),
                     "a.json: /components/0/type: unknown component 'Labl'"},
        BrokenLayout{"UnknownField",
                     WithScreen(R"({"name": "A", "components": [{"type": "Label", "txt": "x"}]})"),
                     "a.json: /components/0/txt: unknown field 'txt' of Label"},
        BrokenLayout{
            "WrongValueType",
            WithScreen(R"({"name": "A", "components": [{"type": "Label", "fontSize": "big"}]})"),
            "a.json: /components/0/fontSize: expected a number, found a string"},
        BrokenLayout{
            "IntegerWithFraction",
            WithScreen(R"({"name": "A", "components": [{"type": "DemoScreen", "rows": 2.5}]})"),
            "a.json: /components/0/rows: expected a 32-bit integer"},
        BrokenLayout{
            "UnresolvedReference",
            WithScreen(
                R"({"name": "A", "components": [{"type": "DemoScreen", "clockLabel": {"ref": "Nope"}}]})"),
            "a.json: /components/0/clockLabel: unresolved reference 'Nope'"},
        BrokenLayout{
            "ReferenceToWrongKind",
            WithScreen(
                R"({"name": "A", "components": [{"type": "DemoScreen", "clockLabel": {"ref": "."}}]})"),
            "a.json: /components/0/clockLabel: '.' has no Label"},
        BrokenLayout{
            "UnknownPrefab",
            WithScreen(
                R"({"name": "A", "components": [{"type": "RecyclingList", "rowTemplate": {"prefab": "X"}}]})"),
            "a.json: /components/0/rowTemplate: unknown prefab 'X'"},
        BrokenLayout{
            "UnknownHandler",
            WithScreen(
                R"({"name": "A", "components": [{"type": "DemoScreen"}, {"type": "Button", "onClick": "DemoScreen.Nope"}]})"),
            "a.json: /components/1/onClick: DemoScreen has no handler 'Nope'"},
        BrokenLayout{
            "HandlerWithoutController",
            WithScreen(
                R"({"name": "A", "components": [{"type": "Button", "onClick": "DemoScreen.Press"}]})"),
            "a.json: /components/0/onClick: no DemoScreen in the scene to handle the event"},
        BrokenLayout{"DuplicateSiblings",
                     WithScreen(R"({"name": "A", "children": [{"name": "B"}, {"name": "B"}]})"),
                     "a.json: /children/1/name: duplicate view name 'B' among siblings"},
        BrokenLayout{
            "DuplicateComponentKind",
            WithScreen(R"({"name": "A", "components": [{"type": "Label"}, {"type": "Label"}]})"),
            "a.json: /components/1/type: a second Label on view 'A'"},
        BrokenLayout{"NamelessView", WithScreen(R"({"components": []})"),
                     "a.json: /name: a view needs a non-empty name"},
        BrokenLayout{"BadRect", WithScreen(R"({"name": "A", "rect": [0, 0, 10]})"),
                     "a.json: /rect: a rect is [x, y, width, height]"},
        BrokenLayout{
            "BrokenPrefab",
            {{"scene.json", kScene},
             {"row.json",
              R"({"name": "Row", "components": [{"type": "DemoRow", "caption": {"ref": "Gone"}}]})"},
             {"a.json", R"({"name": "A"})"}},
            "row.json: /components/0/caption: unresolved reference 'Gone'"},
        BrokenLayout{
            "UnknownSettingReference",
            WithScreen(
                R"({"name": "A", "components": [{"type": "Label", "text": {"setting": "nope"}}]})"),
            "a.json: /components/0/text: unknown setting 'nope'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutSettings, SetOverridesKnownSettingsAndRefusesUnknownOnes) {
  fakes::FakePlatform fakes;
  {
    // The inner block drops this scene before the second one is loaded, so the refused override
    // below meets a fresh scene.
    Scene scene(fakes.platform());
    LoadLayout(scene, ClientComponents(), LayoutFolder(ClientHarness::LayoutDir()),
               LayoutOptions{{{"servAddress", "http://127.0.0.1:9"}}});
    EXPECT_EQ(scene.settings().Get("servAddress"), "http://127.0.0.1:9");
  }
  Scene scene(fakes.platform());
  try {
    // One "d" short of servAddress. Accepting it would leave the real setting at its value from
    // the file without a word to the person who passed it.
    LoadLayout(scene, ClientComponents(), LayoutFolder(ClientHarness::LayoutDir()),
               LayoutOptions{{{"servAdress", "x"}}});
    FAIL() << "a misspelt --set was accepted";
  } catch (const LayoutError& e) {
    // Wrapped in a string because EXPECT_EQ on two char pointers compares addresses, not text.
    EXPECT_EQ(std::string(e.what()),
              "scene.json: /settings/servAdress: --set names an unknown setting");
  }
}

// The map's credit line is a setting the customer reads: it came out in Russian to an English
// customer and the other way round.
TEST(LayoutSettings, ALocalisedSettingTakesTheClientsLanguage) {
  struct Case {
    const char* language;
    const char* setting;
    // nullopt means that the layout must be refused.
    std::optional<std::string> expected;
  };
  // The client's language is preferred and the other of ru and en stands in for it: an English
  // client given only "ru" shows "Карта". With neither as text, as in {"ru": 5} or {"fr":
  // "Carte"}, loading fails.
  const Case cases[] = {
      {"Russian", R"({"ru": "Карта", "en": "Map"})", "Карта"},
      {"English", R"({"ru": "Карта", "en": "Map"})", "Map"},
      {"English", R"({"ru": "Карта"})", "Карта"},
      {"Russian", R"({"en": "Map"})", "Map"},
      {"Russian", R"({"ru": 5})", std::nullopt},
      {"Russian", R"({"fr": "Carte"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.setting);
    fakes::FakePlatform fakes;
    // Set before loading, so that the loader already finds the right language.
    fakes.localisation.SetLanguage(c.language);
    Scene scene(fakes.platform());
    // The setting is spliced in as raw JSON, which lets a case use a value of the wrong type. For
    // {"ru": 5} the text begins {"settings": {"credit": {"ru": 5}}, and the second piece supplies
    // the last of those braces.
    const std::string sceneText = std::string(R"({"settings": {"credit": )") + c.setting +
                                  R"(}, "prefabs": [], "screens": ["a.json"], "overlays": []})";
    const auto load = [&] {
      LoadLayout(scene, ClientComponents(),
                 InMemory({{"scene.json", sceneText}, {"a.json", R"({"name": "A"})"}}));
    };
    if (c.expected) {
      load();
      EXPECT_EQ(scene.settings().Get("credit"), c.expected);
    } else {
      EXPECT_THROW(load(), LayoutError);
    }
  }
}

// The demo screen's own files, which only tests use, under a scene of their own; anything else
// (the assets) from the client's layout folder.
LayoutFiles DemoLayout() {
  // Looks in three places in turn: the scene text written below, the demo folder, then the
  // client's folder. Files in the demo folder thus hide those of the same path in the client's.
  LayoutFiles demo =
      LayoutFolder(std::string(RORIZAR_SOURCE_DIR) + "/tests/unit/layout/demo_layout");
  LayoutFiles folder = LayoutFolder(ClientHarness::LayoutDir());
  // Both folder functions are captured by copy, since the result is used after this function has
  // returned.
  return [demo, folder](const std::string& path) -> std::optional<std::string> {
    // Must come first: the client's folder has a scene.json of its own, which would load the real
    // screens.
    if (path == "scene.json") {
      return R"({"settings": {"servAddress": "http://127.0.0.1:8080"},
                 "prefabs": ["prefabs/demo_row.json"], "screens": ["screens/demo.json"]})";
    }
    if (auto own = demo(path)) return own;
    return folder(path);
  };
}

ClientHarness::Options DemoOptions(std::string language = "Russian") {
  ClientHarness::Options options;
  options.language = std::move(language);
  options.files = DemoLayout();
  return options;
}

TEST(LayoutTexts, PickTheCurrentLanguage) {
  for (auto [language, title] :
       {std::pair{"Russian", "Роризар"}, std::pair{"English", "Rorizar"}}) {
    // A new client for each language, because the language is one of the options given at
    // construction.
    ClientHarness client(DemoOptions(language));
    EXPECT_EQ(client.Text("DemoScreen/Title"), title);
  }
}

// The whole path: layout -> scene -> frame loop -> bound handlers, routines and list rows.
TEST(DemoScreen, RunsEndToEndThroughTheFrameLoop) {
  ClientHarness client(DemoOptions());
  auto* demo = client.Get<DemoScreen>("DemoScreen");
  ASSERT_NE(demo, nullptr);

  // Taps go through the onClick binding in the layout, so the "2" below proves that the binding
  // reached the controller, once per tap.
  EXPECT_TRUE(client.Tap("DemoScreen/Press"));
  EXPECT_TRUE(client.Tap("DemoScreen/Press"));
  EXPECT_EQ(client.Text("DemoScreen/Clicks"), "2");

  client.RunFor(1.0);
  EXPECT_EQ(client.Text("DemoScreen/Clock"), "1 s");

  auto* list = client.Get<RecyclingList>("DemoScreen/List");
  ASSERT_NE(list, nullptr);
  // Where 13 comes from: 11 rows take 616 of the 620 units and leave 4. Scrolled so that 2 show
  // above and 2 below, a sliver of one more row appears at each end, 11 + 2 = 13.
  EXPECT_EQ(list->totalCount, 50);
  // 620 units of list at 56 per row show parts of up to 13 rows at once: 13 built for 50 entries.
  EXPECT_EQ(list->RowsBuilt(), 13u);
  // The rows share a name and the path reaches the first of them; captions count from 1.
  EXPECT_EQ(client.Text("DemoScreen/List/DemoRow/Caption"), "№ 1");

  // Leaving the screen ends its routine: the clock stops.
  client.scene->FindRoot("DemoScreen")->SetActive(false);
  client.RunFor(2.0);
  // A clock still running would have gone on counting through these two seconds. The empty
  // scheduler shows that the routine's wait is gone too, not just its effect.
  EXPECT_EQ(demo->ticks, 1);
  EXPECT_EQ(client.runtime.scheduler().Pending(), 0u);
}

}  // namespace
}  // namespace rorizar
