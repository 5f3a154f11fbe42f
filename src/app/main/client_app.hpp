#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.hpp"
#include "app/script_driver.hpp"
#include "platform/desktop/curl_http.hpp"
#include "platform/desktop/desktop_app_services.hpp"
#include "platform/desktop/desktop_gallery.hpp"
#include "platform/desktop/desktop_localisation.hpp"
#include "platform/desktop/desktop_location.hpp"
#include "platform/desktop/desktop_log.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/desktop/desktop_push.hpp"
#include "platform/desktop/desktop_web_view.hpp"
#include "platform/desktop/encrypted_store.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/desktop/sdl_window.hpp"
#include "platform/desktop/system_wall_clock.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/map_tiles.hpp"
#include "platform/worker_thread.hpp"

namespace rorizar {

// The desktop client for one run: the real services, the scene loaded from the layout, the frame
// loop, the renderer and, unless headless, the window. A script, when given, drives the run.
class ClientApp final : public ScriptHost {
 public:
  ClientApp(CommandLine commandLine, const std::string& executable);
  ~ClientApp() override;
  ClientApp(const ClientApp&) = delete;
  ClientApp& operator=(const ClientApp&) = delete;

  // The whole run: 0 when it ended normally, 1 when a script step failed, 2 when the run could
  // not start (a broken layout or script, no display).
  int Run();

  // The process's stop signals end the run at the next frame, orderly.
  static void InstallStopSignals();

  Scene& scene() override { return *scene_; }
  Runtime& runtime() override { return runtime_; }
  InputRouter& input() override { return *router_; }
  const ComponentRegistry& registry() override;
  // Runs one frame; false once the client is quitting.
  bool Frame();
  bool Shot(const std::string& path, std::string& source, std::string& error) override;
  std::string ScreenshotFolder() override { return screenshotFolder_; }
  std::string DumpFolder() override { return cl_.dumps.empty() ? screenshotFolder_ : cl_.dumps; }
  ScriptPage* page() override { return &page_; }
  bool AnswerPick(std::optional<std::string> path) override {
    gallery_.AnswerPick(std::move(path));
    return true;
  }

 private:
  bool Start();
  // One frame's duration at the rate the client set.
  double FramePeriod() const;
  void Render();
  UiState UiStateNow();
  void Shutdown();
  void Summary();

  CommandLine cl_;
  std::string dataDir_;  // made before anything opens a file in it
  std::string layoutDir_;
  std::string screenshotFolder_;
  std::chrono::steady_clock::time_point launched_;
  std::chrono::steady_clock::time_point nextFrame_;
  bool firstFrameLogged_ = false;

  SystemWallClock wallClock_;
  std::unique_ptr<DesktopLog> log_;
  DesktopPictures pictures_;
  std::unique_ptr<CurlHttp> http_;
  std::unique_ptr<EncryptedStore> store_;
  std::unique_ptr<DesktopLocation> location_;
  std::unique_ptr<DesktopPermissions> permissions_;
  std::unique_ptr<DesktopWebView> webView_;
  DesktopGallery gallery_{MakeDesktopFileChooser()};
  DesktopPush push_;
  std::unique_ptr<DesktopLocalisation> localisation_;
  std::unique_ptr<DesktopAppServices> app_;
  std::unique_ptr<WorkerThread> background_;
  std::unique_ptr<Platform> platform_;

  VirtualClock virtualClock_;
  SteadyClock steadyClock_;
  Runtime runtime_;
  std::unique_ptr<SdlWindow> window_;
  SceneRenderer renderer_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<MapTiles> mapTiles_;
  std::unique_ptr<InputRouter> router_;
  bool shutDown_ = false;

  class Page final : public ScriptPage {
   public:
    explicit Page(ClientApp& app) : app_(app) {}
    bool Shown() override { return app_.webView_->PageShown(); }
    bool Run(const std::string& script) override { return app_.webView_->RunInPage(script); }
    std::string Address() override { return app_.webView_->PageAddress(); }
    std::string Text() override { return app_.webView_->PageText(); }

   private:
    ClientApp& app_;
  };
  Page page_{*this};
};

// The layout folder next to the executable or its parents ("layout" when there is none).
std::string FindLayoutFolder(const std::string& executable);

}  // namespace rorizar
