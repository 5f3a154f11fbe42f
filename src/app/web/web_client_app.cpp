#include "app/web/web_client_app.hpp"

#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "platform/ui/visual_tree.hpp"
#include "platform/web/page_calls.hpp"

// js/library_store.js: `pieces` holds an address and a length for each of `count` pieces.
extern "C" int rorizar_store_write(const std::uint32_t* pieces, int count, double total);

namespace rorizar {

namespace {

std::vector<std::pair<std::string, std::string>> Overrides(const std::string& settings) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(settings);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

}  // namespace

WebClientApp::WebClientApp(const std::string& settings, const std::string& language,
                           const std::string& storeBytes)
    : settings_(settings),
      store_(log_,
             [](const std::vector<std::string_view>& pieces, std::size_t total) {
               std::vector<std::uint32_t> places;
               places.reserve(pieces.size() * 2);
               for (std::string_view piece : pieces) {
                 places.push_back(
                     static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(piece.data())));
                 places.push_back(static_cast<std::uint32_t>(piece.size()));
               }
               return rorizar_store_write(places.data(), static_cast<int>(pieces.size()),
                                          static_cast<double>(total)) != 0;
             }),
      localisation_(language) {
  store_.Load(storeBytes);
  platform_ = std::make_unique<Platform>(Platform{log_, http_, store_, pictures_, location_,
                                                  location_, webView_, gallery_, push_,
                                                  localisation_, app_, wallClock_, background_});
}

WebClientApp::~WebClientApp() {
  mirror_.reset();
  textField_.reset();
  router_.reset();
  scene_.reset();
  mapTiles_.reset();
  store_.Flush();
}

bool WebClientApp::Start() {
  scene_ = std::make_unique<Scene>(*platform_);
  try {
    LoadLayout(*scene_, ClientComponents(), LayoutFolder("/layout"),
               LayoutOptions{Overrides(settings_)});
  } catch (const LayoutError& e) {
    log_.Error(std::string("The layout cannot be loaded: ") + e.what());
    scene_.reset();
    return false;
  }
  // The browser keeps tiles in its own HTTP cache; the client keeps the recent ones in memory.
  mapTiles_ = std::make_unique<MapTiles>(MapTileSettings::FromSettings(scene_->settings(), ""),
                                         http_, pictures_, log_);
  router_ = std::make_unique<InputRouter>(*scene_, runtime_.input());
  textField_ = std::make_unique<DomTextField>(*router_);
  mirror_ = std::make_unique<DomAccessibility>(*router_);
  WireFrameSteps(runtime_, *scene_, *platform_);
  scene_->Start();
  return true;
}

void WebClientApp::Frame(int canvasWidth, int canvasHeight) {
  if (scene_ == nullptr) return;
  if (renderer_.Resize(canvasWidth, canvasHeight)) {
    app_.SetScreenSize(renderer_.PixelWidth(), renderer_.PixelHeight());
  }
  runtime_.RunFrame();
  // What a screen reader can reach changes only with what is drawn.
  UiState ui = router_->State();
  ui.mapTiles = mapTiles_.get();
  if (renderer_.Render(*scene_, ui)) mirror_->Update(*scene_, renderer_.Scale());
  // Tiles the frame lacked are fetched from here on.
  mapTiles_->EndFrame();
  textField_->Update(renderer_.Scale());
  if (!firstFrameLogged_) {
    firstFrameLogged_ = true;
    std::ostringstream line;
    line << "First frame drawn " << static_cast<long>(rorizar_page_millis())
         << " ms after the page began loading (" << renderer_.PixelWidth() << " x "
         << renderer_.PixelHeight() << " pixels)";
    log_.Info(line.str());
    rorizar_page_event("onFirstFrame");
  }
  if (frameEnd_) frameEnd_();
}

}  // namespace rorizar
