#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/map_tiles.hpp"
#include "platform/ui/scene.hpp"
#include "platform/web/canvas_renderer.hpp"
#include "platform/web/dom_accessibility.hpp"
#include "platform/web/dom_text_field.hpp"
#include "platform/web/fetch_http.hpp"
#include "platform/web/frame_web_view.hpp"
#include "platform/web/sealed_store.hpp"
#include "platform/web/stb_pictures.hpp"
#include "platform/web/web_log.hpp"
#include "platform/web/web_services.hpp"
#include "platform/worker_thread.hpp"

namespace rorizar {

// The client in the browser: the browser's services, the scene loaded from the layout data, one
// frame per animation frame of the page, the canvas and the page's input.
class WebClientApp {
 public:
  // `settings`: "name=value" overrides of the layout's settings, one a line (the page's address
  // gives the service's origin).
  // `storeBytes`: the preference record the page opened (empty when there was none).
  WebClientApp(const std::string& settings, const std::string& language,
               const std::string& storeBytes);
  ~WebClientApp();
  WebClientApp(const WebClientApp&) = delete;
  WebClientApp& operator=(const WebClientApp&) = delete;

  bool Start();
  void Frame(int canvasWidth, int canvasHeight);
  // The end of a tap, inside the page's own event: a frame runs at once, so that a field the tap
  // focuses has its <input> focused by the gesture itself. A phone raises its keyboard only for a
  // focus given inside the user's gesture, never for one from a later animation frame.
  void GestureEnded();
  void ReturnedToFront();
  // The page has its own copy of the store's bytes handed over as `id`.
  void StoreBytesTaken(int id);

  // After each frame's drawing, whatever else must run once a frame (a test build's script).
  void OnFrameEnd(std::function<void()> step) { frameEnd_ = std::move(step); }

  // Null until the client has started.
  Scene* scene() { return scene_.get(); }
  Runtime& runtime() { return runtime_; }
  bool QuitRequested() const { return app_.QuitRequested(); }
  InputRouter& input() { return *router_; }
  DomTextField& textField() { return *textField_; }
  DomAccessibility& mirror() { return *mirror_; }
  const WebLog& log() const { return log_; }
  WebLocation& location() { return location_; }
  // Layout units per canvas pixel.
  float Scale() const { return renderer_.Scale(); }

 private:
  std::string settings_;
  WebWallClock wallClock_;
  WebLog log_;
  StbPictures pictures_;
  FetchHttp http_{pictures_};
  SealedStore store_;
  WebLocation location_;
  FrameWebView webView_{log_};
  WebGallery gallery_;
  WebPush push_;
  WebLocalisation localisation_;
  WebAppServices app_{log_};
  WorkerThread background_{log_};
  std::unique_ptr<Platform> platform_;

  SteadyClock clock_;
  Runtime runtime_{clock_, log_};
  CanvasRenderer renderer_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<MapTiles> mapTiles_;
  std::unique_ptr<InputRouter> router_;
  std::unique_ptr<DomTextField> textField_;
  std::unique_ptr<DomAccessibility> mirror_;
  // The store's records the page reads in place until it has its own copy, by hand-over.
  std::map<int, std::shared_ptr<const SealedStore::Record>> writes_;
  int lastWrite_ = 0;
  bool firstFrameLogged_ = false;
  bool inFrame_ = false;
  std::function<void()> frameEnd_;
};

}  // namespace rorizar
