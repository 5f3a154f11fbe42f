// Writes, as JSON on standard output, how the desktop lays out the texts of every screen: each
// registry screen shown alone, the overlays and the pop-up with its longest messages, in Russian
// and in English, drawn at the phone's three device pixels to a layout unit. The browser journey
// text_boxes.mjs lays out the same steps in the page and compares the two.
#include <boost/describe.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/records.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "shell/app_manager.hpp"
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

Rorizar Machine(std::int32_t number, std::string address) {
  Rorizar machine;
  machine.externalNumber = number;
  machine.address = std::move(address);
  machine.region = Region{5, "Пермь"};
  machine.id = "id-" + std::to_string(number);
  machine.map_lat = 58.0 + number * 0.001;
  machine.map_lon = 56.2 + number * 0.001;
  return machine;
}

// The screens that list things, with a signed-in customer's rows in them: long addresses, a
// hyphenated street, numbers of every width, purchases of every state.
void LayOutRows(const std::string& language, LaidScreens& out) {
  fakes::ClientHarness::Options options;
  options.language = language;
  options.start = false;
  fakes::ClientHarness client(options);
  client.fakes.wallClock.SetNowUnixSeconds(1709294400);
  const Vodomats machines{
      {Machine(7, "ул. Ленина, 1"),
       Machine(1234, "проспект Комсомольский, 45/2, у входа в супермаркет"),
       Machine(56, "ул. Мамина-Сибиряка, 12"),
       Machine(900001, "Petropavlovsk-Kamchatsky, Lenin Street 100, building 4")}};
  Orders orders;
  const char* states[][2] = {{"Оплачен", "Выдана"},
                             {"Отклонён", "Не выдана"},
                             {"Оплачен", "Заказ принят, ожидает подтверждения оплаты банком"}};
  for (int i = 0; i < 3; ++i) {
    Order order;
    order.id = 1000 + i;
    order.amount = 35.5f + static_cast<float>(i) * 120;
    order.payStatus = states[i][0];
    order.waterStatus = states[i][1];
    order.created = std::to_string(1709294400 - i * 86400 * 40);
    order.volume = 5.0f + static_cast<float>(i) * 7;
    orders.orders.push_back(order);
  }
  client.fakes.http.SetHandler([&](const HttpRequest& request) {
    if (request.url.find("/api/v1/vodomats") != std::string::npos) {
      return fakes::FakeHttp::Ok(ToJson(machines));
    }
    if (request.url.find("/api/v1/orders") != std::string::npos) {
      return fakes::FakeHttp::Ok(ToJson(orders));
    }
    return fakes::FakeHttp::Ok("{}");
  });
  client.fakes.store.SetString(
      "userInfo", R"({"access_token":"token-1","user":{"region":{"tid":5,"name":"Пермь"}}})");
  client.scene->Start();
  client.RunFor(2);
  SceneRenderer renderer(kScale);
  AppManager* manager = client.Get<AppManager>("AppManager");
  if (manager == nullptr) return;
  for (const std::int32_t screen : {Screen::Home, Screen::Addresses}) {
    manager->SwitchScreen(screen);
    client.RunFor(12);
    out.screens.push_back(
        Laid(language + " " + client.scene->Screens()[static_cast<std::size_t>(screen)]->name() +
                 " with rows",
             client, renderer));
  }
  manager->SwitchScreen(Screen::Home);
  client.RunFor(2);
  if (client.Tap("HomeScreen/HistoryButton")) {
    client.RunFor(2);
    out.screens.push_back(Laid(language + " the purchase history", client, renderer));
  }
}

}  // namespace
}  // namespace rorizar

int main() {
  rorizar::LaidScreens out;
  out.scale = rorizar::kScale;
  rorizar::LayOutLanguage("Russian", out);
  rorizar::LayOutLanguage("English", out);
  rorizar::LayOutRows("Russian", out);
  rorizar::LayOutRows("English", out);
  std::cout << rorizar::ToJson(out) << "\n";
  return out.screens.empty() ? 1 : 0;
}
