// Writes, as JSON on standard output, how the desktop lays out the texts of every screen: each
// registry screen shown alone, the overlays and the pop-up with its longest messages, in Russian
// and in English, drawn at the phone's three device pixels to a layout unit. The browser journey
// text_boxes.mjs lays out the same steps in the page and compares the two.
#include <boost/describe.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "shell/pop_up.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar {
namespace {

struct LaidBox {
  std::string text;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  float size = 0;
  int flags = 0;
  std::vector<std::string> lines;
  int width = 0;
  int height = 0;
  bool cut = false;
};
BOOST_DESCRIBE_STRUCT(LaidBox, (), (text, x, y, w, h, size, flags, lines, width, height, cut))

struct LaidScreen {
  std::string name;
  std::vector<LaidBox> boxes;
};
BOOST_DESCRIBE_STRUCT(LaidScreen, (), (name, boxes))

struct LaidScreens {
  float scale = 0;
  std::vector<LaidScreen> screens;
};
BOOST_DESCRIBE_STRUCT(LaidScreens, (), (scale, screens))

// The phone the browser journeys emulate draws three device pixels to a layout unit.
constexpr float kScale = 3;

LaidScreen Laid(const std::string& name, fakes::ClientHarness& client, SceneRenderer& renderer) {
  renderer.Invalidate();
  renderer.Render(*client.scene);
  LaidScreen screen{name, {}};
  for (SceneRenderer::TextBox& box : renderer.TextBoxes()) {
    const Rect& r = box.step.rect;
    screen.boxes.push_back(LaidBox{box.step.text, r.x, r.y, r.width, r.height, box.step.fontSize,
                                   box.step.flags, std::move(box.lines), box.width, box.height,
                                   box.cut});
  }
  return screen;
}

void LayOutLanguage(const std::string& language, LaidScreens& out) {
  fakes::ClientHarness::Options options;
  options.language = language;
  options.start = false;
  fakes::ClientHarness client(options);
  // Requests stay in flight, so that no no-network view covers the screens.
  client.fakes.http.HoldAll(true);
  client.scene->Start();
  client.Frames(2);
  SceneRenderer renderer(kScale);
  const auto& screens = client.scene->Screens();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (static_cast<std::int32_t>(i) == Screen::Reserved) continue;
    client.ShowScreenAlone(i);
    client.Frames(2);
    out.screens.push_back(Laid(language + " " + screens[i]->name(), client, renderer));
  }
  // The overlays over no screen, so that their rows hold their own texts only.
  for (View* s : screens) s->SetActive(false);
  for (const char* path : {"NoInternet", "NoInternet/Offline", "Backend/Loading"}) {
    View* overlay = client.Find(path);
    if (overlay == nullptr) continue;
    overlay->SetActive(true);
    client.Frames(2);
    out.screens.push_back(Laid(language + " " + path, client, renderer));
  }
  for (const char* path : {"NoInternet/Offline", "NoInternet", "Backend/Loading"}) {
    if (View* overlay = client.Find(path)) overlay->SetActive(false);
  }
  PopUp* popUp = PopUp::InstanceIn(*client.scene);
  if (popUp == nullptr) return;
  int n = 0;
  for (const char* message :
       {"Произошла ошибка авторизации. Пожалуйста войдите в приложение повторно.",
        "Не найдено водоматов поблизости. Выведены все водоматы в городе Петропавловск-Камчатский.",
        "Your session has ended. Please sign in to the app again."}) {
    popUp->ShowMessage(message, 5);
    client.RunFor(1);
    out.screens.push_back(Laid(language + " PopUp " + std::to_string(++n), client, renderer));
  }
}

}  // namespace
}  // namespace rorizar

int main() {
  rorizar::LaidScreens out;
  out.scale = rorizar::kScale;
  rorizar::LayOutLanguage("Russian", out);
  rorizar::LayOutLanguage("English", out);
  std::cout << rorizar::ToJson(out) << "\n";
  return out.screens.empty() ? 1 : 0;
}
