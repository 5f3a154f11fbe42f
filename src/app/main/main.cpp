#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/client_components.hpp"
#include "app/command_line.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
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
#include "platform/desktop/system_wall_clock.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"

using namespace rorizar;

namespace {

std::string FindLayout(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical(argv0, ec);
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "layout" / "scene.json", ec)) return (dir / "layout").string();
  }
  return "layout";
}

int Run(const CommandLine& cl, const char* argv0) {
  const std::string dataDir = cl.dataDir.empty() ? DefaultDataFolder() : cl.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  ::chmod(dataDir.c_str(), 0700);

  SystemWallClock wallClock;
  DesktopLog log(dataDir + "/rorizar.log", wallClock);
  DesktopPictures pictures;
  CurlHttp http(pictures);
  EncryptedStore store(dataDir, log);
  std::optional<LocationFix> fix;
  if (cl.location) fix = LocationFix{cl.location->first, cl.location->second};
  DesktopLocation location(fix);
  DesktopPermissions permissions(fix.has_value());
  DesktopWebView webView(log);
  DesktopGallery gallery;
  DesktopPush push;
  DesktopLocalisation localisation(cl.language.empty() ? DesktopLocalisation::FromEnvironment()
                                                       : cl.language);
  const std::string layoutDir = cl.layoutDir.empty() ? FindLayout(argv0) : cl.layoutDir;
  DesktopAppServices app({layoutDir, dataDir}, log, 390, 844);
  Platform platform{log,     http,    store, pictures,     location, permissions,
                    webView, gallery, push,  localisation, app,      wallClock};

  VirtualClock virtualClock;
  SteadyClock steadyClock;
  Clock& clock = cl.fast ? static_cast<Clock&>(virtualClock) : steadyClock;
  Runtime runtime(clock, log);
  auto scene = std::make_unique<Scene>(platform);
  try {
    LoadLayout(*scene, ClientComponents(), LayoutFolder(layoutDir), LayoutOptions{cl.settings});
  } catch (const LayoutError& e) {
    log.Error(std::string("The layout cannot be loaded: ") + e.what());
    return 2;
  }
  WireFrameSteps(runtime, *scene, platform);
  scene->Start();

  const double frame = 1.0 / 30.0;
  std::uint64_t frames = 0;
  const auto started = std::chrono::steady_clock::now();
  while (!app.QuitRequested()) {
    if (cl.seconds > 0 && runtime.Time() >= cl.seconds) break;
    if (cl.fast) {
      virtualClock.Advance(frame);
      // Virtual time must not race ahead of a real reply.
      if (http.Busy()) http.WaitForActivity(frame);
    } else {
      std::this_thread::sleep_until(
          started + std::chrono::duration<double>(frame * static_cast<double>(frames + 1)));
    }
    runtime.RunFrame();
    ++frames;
  }

  std::size_t views = 0;
  std::function<void(const View&)> count = [&](const View& v) {
    ++views;
    for (const auto& c : v.children()) count(*c);
  };
  for (View* root : scene->Roots()) count(*root);
  std::cout << "rorizar: ran " << frames << " frames (" << runtime.Time() << " s of "
            << (cl.fast ? "virtual" : "real") << " time) over " << scene->Screens().size()
            << " screen(s), " << scene->Overlays().size() << " overlay(s), " << views << " views; "
            << runtime.scheduler().Pending() << " waits pending\n";
  for (View* screen : scene->Screens()) {
    std::cout << "  screen " << screen->name() << (screen->ActiveInHierarchy() ? " (shown)" : "")
              << "\n";
  }
  scene.reset();
  store.Flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = ParseCommandLine(args, error);
  if (!cl) {
    if (!error.empty()) std::cerr << "rorizar: " << error << "\n";
    std::cerr << Usage();
    return error.empty() ? 0 : 2;
  }
  return Run(*cl, argv[0]);
}
