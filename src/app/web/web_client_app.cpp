/*
 * Runs the browser client from stored preferences to drawn frames. The constructor loads the store
 * and gathers the services into a Platform; Start builds the scene from the layout and the objects
 * that work on it; Frame then advances the runtime, draws, and brings the accessibility mirror,
 * the map tiles and the text field up to date, in that order. Store writes are lent to the page by
 * id and held in writes_ until StoreBytesTaken. Until Start has built a scene, Frame does nothing.
 */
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

// js/library_store.js: `pieces` holds an address and a length for each of `count` pieces; the
// page copies them out and then says so (rorizar_store_taken with the same `id`).
extern "C" int rorizar_store_write(int id, const std::uint32_t* pieces, int count, double total);

namespace rorizar {

namespace {

// The name ends at the first '=', so "a=b=c" gives "a" and "b=c". Lines without '=' or with
// nothing before it are skipped; order and duplicates are kept.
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
             [this](std::shared_ptr<const SealedStore::Record> record) {
               const int id = ++lastWrite_;
               std::vector<std::uint32_t> places;
               places.reserve(record->Pieces().size() * 2);
               for (std::string_view piece : record->Pieces()) {
                 places.push_back(
                     static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(piece.data())));
                 places.push_back(static_cast<std::uint32_t>(piece.size()));
               }
               // Both figures are read before the record is moved into writes_ below.
               const double total = static_cast<double>(record->Total());
               const int count = static_cast<int>(record->Pieces().size());
               // Holding the record here keeps the addresses in places valid after this call
               // returns. It is stored before the write starts, so that StoreBytesTaken finds it
               // however soon the page answers.
               writes_.emplace(id, std::move(record));
               if (rorizar_store_write(id, places.data(), count, total) != 0) return true;
               writes_.erase(id);
               return false;
             }),
      localisation_(language) {
  store_.Load(storeBytes);
  platform_ = std::make_unique<Platform>(Platform{log_, http_, store_, pictures_, location_,
                                                  location_, webView_, gallery_, push_,
                                                  localisation_, app_, wallClock_, background_});
}

WebClientApp::~WebClientApp() {
  // Goes in the reverse order of Start, since the mirror and the text field were built on the
  // router, and the router on the scene.
  mirror_.reset();
  textField_.reset();
  router_.reset();
  scene_.reset();
  mapTiles_.reset();
  // Flushed while all members still exist: a write made now goes through the constructor's lambda,
  // which needs writes_, and writes_ is destroyed before store_.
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

void WebClientApp::StoreBytesTaken(int id) {
  writes_.erase(id);
}

void WebClientApp::GestureEnded() {
  // Reuses the size the renderer already has; without a width there is nothing to draw into.
  if (renderer_.PixelWidth() > 0) Frame(renderer_.PixelWidth(), renderer_.PixelHeight());
}

void WebClientApp::ReturnedToFront() {
  app_.CountReturnToFront();
  log_.Info("The page is shown again");
}

void WebClientApp::Frame(int canvasWidth, int canvasHeight) {
  if (scene_ == nullptr) return;
  // Focusing or hiding the <input> raises DOM events synchronously; a frame never runs inside one.
  if (inFrame_) return;
  inFrame_ = true;
  if (renderer_.Resize(canvasWidth, canvasHeight)) {
    app_.SetScreenSize(renderer_.PixelWidth(), renderer_.PixelHeight());
  }
  runtime_.RunFrame();
  // What a screen reader can reach changes only with what is drawn.
  UiState ui = router_->State();
  ui.mapTiles = mapTiles_.get();
  if (renderer_.Render(*scene_, ui)) {
    mirror_->Update(*scene_, renderer_.Scale());
  } else {
    mirror_->Continue();
  }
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
  // Runs while inFrame_ is still set, so a GestureEnded raised by this step does not start a
  // second frame inside this one.
  if (frameEnd_) frameEnd_();
  inFrame_ = false;
}

}  // namespace rorizar
