#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/desktop/scene_renderer.hpp"
#include "platform/desktop/vector_icons.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/visual_tree.hpp"
#include "shell/pop_up.hpp"
#include "shell/screens.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

// The pop-up of the current scene, as the screens find it.
PopUp* CurrentPopUp() {
  Scene* scene = Scene::Current();
  return scene != nullptr ? PopUp::InstanceIn(*scene) : nullptr;
}

using fakes::ClientHarness;

bool HasCyrillic(const std::string& text) {
  // Cyrillic letters are U+0400..U+04FF: lead bytes 0xD0..0xD3 in UTF-8.
  for (unsigned char c : text) {
    if (c >= 0xD0 && c <= 0xD3) return true;
  }
  return false;
}

// A label a person sees on the screen: shown, with text, and nothing of another root over it.
Label* VisibleLabel(const Scene& scene, View& screen) {
  std::vector<Label*> labels;
  screen.GetComponentsInChildren(labels, false);
  for (Label* label : labels) {
    View& v = label->view();
    if (label->text.empty() || !ShownOnScreen(v) || v.size().x < 20) continue;
    const Rect r = VisibleRect(v);
    const HitResult hit = HitTest(scene, {r.x + r.width / 2, r.y + r.height / 2});
    bool inScreen = hit.hit == nullptr;
    for (View* p = hit.hit; p != nullptr; p = p->parent()) inScreen = inScreen || p == &screen;
    if (inScreen) return label;
  }
  return nullptr;
}

// Pixels of the label's rectangle that differ between two drawings.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

std::vector<std::uint32_t> Pixels(const SceneRenderer& r, const Rect& layoutRect) {
  std::vector<std::uint32_t> out;
  const int x0 = static_cast<int>(layoutRect.x * r.Scale());
  const int x1 = static_cast<int>((layoutRect.x + layoutRect.width) * r.Scale());
  const int y0 = static_cast<int>((kLayoutHeight - layoutRect.y - layoutRect.height) * r.Scale());
  const int y1 = static_cast<int>((kLayoutHeight - layoutRect.y) * r.Scale());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) out.push_back(r.PixelAt(x, y));
  }
  return out;
}

class EveryScreen : public ::testing::TestWithParam<std::string> {};

// Every registry screen of the real layout, shown alone, in both languages: the screenshot is
// written, it is not blank, a known label of the screen really puts ink where it stands, and no
// glyph is missing from the fonts.
TEST_P(EveryScreen, IsDrawnWithItsTexts) {
  const std::string& language = GetParam();
  ClientHarness::Options options;
  options.language = language;
  options.start = false;
  ClientHarness client(options);
  // Requests stay in flight, so that no no-network view covers the screens.
  client.fakes.http.HoldAll(true);
  client.scene->Start();
  client.Frames(2);

  const std::string folder = ::testing::TempDir() + "/rorizar-screens-" + language;
  std::filesystem::create_directories(folder);
  SceneRenderer renderer(2);
  const auto& screens = client.scene->Screens();
  ASSERT_GE(screens.size(), 1u);
  bool sawCyrillic = false;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    // Nothing leads to the reserved place in the registry; it is empty on purpose.
    if (static_cast<std::int32_t>(i) == Screen::Reserved) continue;
    client.ShowScreenAlone(i);
    client.Frames(2);
    View& screen = *screens[i];
    SCOPED_TRACE(language + " screen " + std::to_string(i) + " " + screen.name());
    renderer.Render(*client.scene);
    for (const std::string& cut : renderer.CutTexts()) {
      ADD_FAILURE() << "the text '" << cut << "' does not fit its rectangle";
    }
    const std::string path = folder + "/" + std::to_string(i) + "-" + screen.name() + ".png";
    std::string error;
    ASSERT_TRUE(renderer.WritePng(path, error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 2000u);

    std::set<std::uint32_t> colours;
    for (int y = 0; y < renderer.PixelHeight(); y += 3) {
      for (int x = 0; x < renderer.PixelWidth(); x += 3) colours.insert(renderer.PixelAt(x, y));
    }
    EXPECT_GT(colours.size(), 8u) << "a blank screen";

    Label* label = VisibleLabel(*client.scene, screen);
    ASSERT_NE(label, nullptr) << "no label is seen on the screen";
    sawCyrillic = sawCyrillic || HasCyrillic(label->text);
    const Rect rect = VisibleRect(label->view());
    const auto with = Pixels(renderer, rect);
    const std::string text = label->text;
    label->text.clear();
    renderer.Render(*client.scene);
    const auto without = Pixels(renderer, rect);
    label->text = text;
    EXPECT_GT(Differing(with, without), 30)
        << "the label '" << text << "' at " << label->view().Path() << " draws nothing";
  }
  EXPECT_EQ(renderer.UnknownGlyphs(), 0u);
  if (language == "Russian") {
    EXPECT_TRUE(sawCyrillic) << "no Russian text was drawn";
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, EveryScreen, ::testing::Values("Russian", "English"));

class EveryOverlay : public ::testing::TestWithParam<std::string> {};

// What comes over the screens, shown as the client shows it, in both languages: the no-network
// view, its offline list, the loading overlay and the pop-up with the longest messages it gets.
// Every text fits its rectangle.
TEST_P(EveryOverlay, FitsItsTexts) {
  ClientHarness::Options options;
  options.language = GetParam();
  options.start = false;
  ClientHarness client(options);
  client.fakes.http.HoldAll(true);
  client.scene->Start();
  client.Frames(2);
  SceneRenderer renderer(2);
  auto expectAllFit = [&](const std::string& what) {
    SCOPED_TRACE(GetParam() + ", " + what);
    renderer.Render(*client.scene);
    for (const std::string& cut : renderer.CutTexts()) {
      ADD_FAILURE() << "the text '" << cut << "' does not fit its rectangle";
    }
  };
  for (const char* path : {"NoInternet", "NoInternet/Offline", "Backend/Loading"}) {
    View* overlay = client.Find(path);
    ASSERT_NE(overlay, nullptr);
    overlay->SetActive(true);
    client.Frames(2);
    expectAllFit(path);
  }
  for (const char* path : {"NoInternet/Offline", "NoInternet", "Backend/Loading"}) {
    client.Find(path)->SetActive(false);
  }
  PopUp* popUp = CurrentPopUp();
  ASSERT_NE(popUp, nullptr);
  for (const char* message :
       {"Произошла ошибка авторизации. Пожалуйста войдите в приложение повторно.",
        "Не найдено водоматов поблизости. Выведены все водоматы в городе Петропавловск-Камчатский.",
        "Неверный код"}) {
    popUp->ShowMessage(message, 5);
    client.RunFor(1);
    ASSERT_TRUE(ShownOnScreen(*client.Find("PopUp/Message")));
    expectAllFit(std::string("the pop-up '") + message + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, EveryOverlay, ::testing::Values("Russian", "English"));

TEST(Layout, NamesOnlyIconsTheRendererDraws) {
  ClientHarness client;
  std::vector<Image*> images = client.scene->FindAll<Image>();
  int icons = 0;
  for (Image* image : images) {
    if (image->icon.empty()) continue;
    ++icons;
    EXPECT_TRUE(IsKnownIcon(image->icon)) << image->view().Path() << ": " << image->icon;
  }
  EXPECT_GT(icons, 0);
}

}  // namespace
}  // namespace rorizar
