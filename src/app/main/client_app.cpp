#include "app/main/client_app.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "app/script.hpp"
#include "platform/desktop/gtk_host.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// Headless runs draw at twice the layout size, which makes screenshots sharp to look at.
constexpr float kHeadlessScale = 2;

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
  g_stop = 1;
}

std::string PrepareDataFolder(const CommandLine& cl) {
  const std::string dir = cl.dataDir.empty() ? DefaultDataFolder() : cl.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The store and the log are the customer's own: nobody else on the machine reads them.
  ::chmod(dir.c_str(), 0700);
  return dir;
}

std::optional<LocationFix> FixOf(const CommandLine& cl) {
  if (!cl.location) return std::nullopt;
  return LocationFix{cl.location->first, cl.location->second};
}

}  // namespace

std::string FindLayoutFolder(const std::string& executable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical(executable, ec);
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "layout" / "scene.json", ec)) return (dir / "layout").string();
  }
  return "layout";
}

void ClientApp::InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

ClientApp::ClientApp(CommandLine commandLine, const std::string& executable)
    : cl_(std::move(commandLine)),
      dataDir_(PrepareDataFolder(cl_)),
      launched_(std::chrono::steady_clock::now()),
      log_(std::make_unique<DesktopLog>(dataDir_ + "/rorizar.log", wallClock_)),
      runtime_(cl_.fast ? static_cast<Clock&>(virtualClock_) : steadyClock_, *log_),
      renderer_(cl_.scale > 0 ? cl_.scale : kHeadlessScale) {
  layoutDir_ = cl_.layoutDir.empty() ? FindLayoutFolder(executable) : cl_.layoutDir;
  screenshotFolder_ = cl_.screenshots.empty() ? dataDir_ + "/screenshots" : cl_.screenshots;
  http_ = std::make_unique<CurlHttp>(pictures_);
  store_ = std::make_unique<EncryptedStore>(dataDir_, *log_);
  permissions_ = std::make_unique<DesktopPermissions>(
      cl_.locationPermission.value_or(cl_.location.has_value()));
  location_ = std::make_unique<DesktopLocation>(FixOf(cl_), *permissions_);
  webView_ = std::make_unique<DesktopWebView>(*log_);
  localisation_ = std::make_unique<DesktopLocalisation>(
      cl_.language.empty() ? DesktopLocalisation::FromEnvironment() : cl_.language);
  app_ = std::make_unique<DesktopAppServices>(DesktopFolders{layoutDir_, dataDir_}, *log_,
                                              renderer_.PixelWidth(), renderer_.PixelHeight());
  background_ = std::make_unique<WorkerThread>(*log_);
  platform_ = std::make_unique<Platform>(Platform{*log_, *http_, *store_, pictures_, *location_,
                                                  *permissions_, *webView_, gallery_, push_,
                                                  *localisation_, *app_, wallClock_, *background_});
}

ClientApp::~ClientApp() {
  Shutdown();
}

const ComponentRegistry& ClientApp::registry() {
  return ClientComponents();
}

bool ClientApp::Start() {
  if (!cl_.headless) {
    std::string error;
    window_ = SdlWindow::Open("Rorizar", cl_.scale, error);
    if (!window_) {
      std::cerr << "rorizar: " << error << " (run with --headless where there is no display)\n";
      return false;
    }
    renderer_.SetScale(window_->Scale());
    app_->SetScreenSize(renderer_.PixelWidth(), renderer_.PixelHeight());
    // The web view and the file chooser are GTK windows beside the client window, and GTK is
    // loaded when one of them is first wanted; without GTK the client still runs and those two
    // report themselves unavailable.
    GtkHost::AllowOnDemand(*log_);
    SdlWindow* window = window_.get();
    webView_->FollowWindow(
        [window] { return std::optional<DisplayArea>(window->ScreenOnDisplay()); },
        window->NativeWindow());
  }
  app_->SetCapturer(
      [this](const std::string& path, std::string& error) {
        std::string source;
        return Shot(path, source, error);
      },
      screenshotFolder_);
  scene_ = std::make_unique<Scene>(*platform_);
  try {
    LoadLayout(*scene_, ClientComponents(), LayoutFolder(layoutDir_), LayoutOptions{cl_.settings});
  } catch (const LayoutError& e) {
    log_->Error(std::string("The layout cannot be loaded: ") + e.what());
    scene_.reset();
    return false;
  }
  mapTiles_ = std::make_unique<MapTiles>(
      MapTileSettings::FromSettings(scene_->settings(), dataDir_), *http_, pictures_, *log_);
  router_ = std::make_unique<InputRouter>(*scene_, runtime_.input());
  WireFrameSteps(runtime_, *scene_, *platform_);
  runtime_.On(FrameStep::Render, [this] { Render(); });
  scene_->Start();
  nextFrame_ = std::chrono::steady_clock::now();
  return true;
}

UiState ClientApp::UiStateNow() {
  UiState ui = router_->State();
  ui.mapTiles = mapTiles_.get();
  return ui;
}

void ClientApp::Render() {
  if (window_ && window_->Scale() != renderer_.Scale()) {
    renderer_.SetScale(window_->Scale());
    app_->SetScreenSize(renderer_.PixelWidth(), renderer_.PixelHeight());
  }
  const bool drew = renderer_.Render(*scene_, UiStateNow());
  if (window_) window_->Present(renderer_, drew);
  // Tiles the frame lacked are fetched from here on.
  mapTiles_->EndFrame();
  if (!firstFrameLogged_) {
    firstFrameLogged_ = true;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched_)
            .count();
    std::ostringstream line;
    line << "First frame drawn " << static_cast<long>(ms) << " ms after start ("
         << renderer_.PixelWidth() << " x " << renderer_.PixelHeight() << " pixels, "
         << (window_ ? "window" : "headless") << ")";
    log_->Info(line.str());
  }
}

double ClientApp::FramePeriod() const {
  // The rate the client asked for; a nonsense rate must not stop the loop or spin it.
  const int rate = std::clamp(app_->TargetFrameRate(), 1, 240);
  return 1.0 / rate;
}

bool ClientApp::Frame() {
  if (g_stop != 0) app_->Quit();
  const double period = FramePeriod();
  if (window_ && !window_->PumpEvents(*router_)) app_->Quit();
  if (window_) app_->SetReturnsToFront(window_->ReturnsToFront());
  if (app_->QuitRequested()) return false;
  if (cl_.fast) {
    virtualClock_.Advance(period);
    // Virtual time must not race ahead of a real reply: while a request is out, a frame gives the
    // network up to one frame of real time.
    if (http_->Busy()) http_->WaitForActivity(period);
    // And work off the UI thread (a machine list being decoded) as much.
    background_->WaitForWork(period);
  } else {
    const auto now = std::chrono::steady_clock::now();
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period));
    nextFrame_ += frame;
    // After a stall (a slow frame, a suspended laptop) the pace restarts instead of catching up.
    if (nextFrame_ < now - frame) nextFrame_ = now;
    std::this_thread::sleep_until(nextFrame_);
  }
  // What GTK reported since the last frame is queued now and delivered in this frame's
  // completions step.
  GtkHost::Pump();
  runtime_.RunFrame();
  return !app_->QuitRequested();
}

bool ClientApp::Shot(const std::string& path, std::string& source, std::string& error) {
  if (scene_ == nullptr) {
    error = "no scene is loaded";
    return false;
  }
  if (window_) {
    Render();
    source = "from the window";
    // A web page shown over the client is a window of its own: it is drawn into the capture.
    return window_->Capture(path, error, [this](cairo_t* cr) { webView_->PaintPagesOnto(cr); });
  }
  renderer_.Render(*scene_, UiStateNow());
  source = "from the renderer";
  return renderer_.WritePng(path, error);
}

void ClientApp::Summary() {
  std::cout << "rorizar: ran " << runtime_.FrameCount() << " frames (" << runtime_.Time()
            << " s of " << (cl_.fast ? "virtual" : "real") << " time), drew "
            << renderer_.FramesDrawn() << "; shown:";
  for (View* root : RootsInDrawOrder(*scene_)) {
    if (ShownOnScreen(*root)) std::cout << " " << root->name();
  }
  std::cout << "\n";
}

void ClientApp::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The scene's disable and destroy hooks run first; they may still write to the store.
  router_.reset();
  scene_.reset();
  mapTiles_.reset();
  if (store_) store_->Flush();
  webView_->FollowWindow(nullptr, 0);
  window_.reset();
}

int ClientApp::Run() {
  std::optional<Script> script;
  if (!cl_.script.empty()) {
    std::ifstream in(cl_.script, std::ios::binary);
    if (!in) {
      std::cerr << "rorizar: cannot read the script " << cl_.script << "\n";
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    script = ParseScript(cl_.script, text.str(), error);
    if (!script) {
      std::cerr << "rorizar: " << error << "\n";
      return 2;
    }
  }
  if (!Start()) return 2;
  int status = 0;
  if (script) {
    const ScriptOutcome outcome = RunScript(
        *script, *this, [this] { return Frame(); }, std::cout);
    if (outcome.kind == ScriptOutcome::Kind::Failed) {
      log_->Error("Script failed: " + outcome.message);
      std::cerr << outcome.message << "\n";
      status = 1;
    }
  } else {
    while (Frame()) {
      if (cl_.seconds > 0 && runtime_.Time() >= cl_.seconds) break;
    }
    if (!window_) Summary();
  }
  Shutdown();
  return status;
}

}  // namespace rorizar
