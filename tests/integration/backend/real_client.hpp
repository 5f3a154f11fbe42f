#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "backend/web_handler.hpp"
#include "platform/desktop/curl_http.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/scene_instance.hpp"
#include "platform/worker_thread.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar::backend_integration {

// The real layout on the real HTTP stack (libcurl, the JPEG and PNG codecs), every other service
// faked, virtual time. Frames wait for the network between them, so virtual time never races
// ahead of a real reply, and every wait for an event has a real-time watchdog.
class RealClient {
 public:
  explicit RealClient(const std::string& servAddress, CurlHttpOptions options = {},
                      std::vector<std::pair<std::string, std::string>> settings = {})
      : fakes(std::string(RORIZAR_SOURCE_DIR) + "/layout", ::testing::TempDir()),
        http(pictures, options) {
    scene = std::make_unique<Scene>(platform);
    settings.emplace_back("servAddress", servAddress);
    LoadLayout(*scene, ClientComponents(),
               LayoutFolder(std::string(RORIZAR_SOURCE_DIR) + "/layout"),
               LayoutOptions{std::move(settings)});
    WireFrameSteps(runtime, *scene, platform);
    scene->Start();
    Frame();
  }
  ~RealClient() { scene.reset(); }
  RealClient(const RealClient&) = delete;
  RealClient& operator=(const RealClient&) = delete;

  // The servers these tests talk to run in real time. A client whose clock ran ahead of theirs
  // would let its own limits (the order follow-up's two minutes) pass before the server had
  // taken its steps, and the outcome would follow the build's speed: a frame never takes the
  // virtual clock past the real time since the client started. It may fall behind, while
  // frames wait for the network.
  void Frame() {
    clock.Advance(kFrame);
    if (http.Busy()) http.WaitForActivity(kFrame);
    background.WaitForWork(kFrame);
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - started_;
    if (clock.Now() > real.count()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(clock.Now() - real.count()));
    }
    runtime.RunFrame();
  }

  ::testing::AssertionResult RunUntil(
      const std::function<bool()>& done,
      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so one that already holds runs no frame, and one
    // met by the last frame succeeds even if that frame overran the deadline.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        return ::testing::AssertionFailure()
               << "still waiting after " << deadline.count() << " ms of real time";
      }
      Frame();
    }
    return ::testing::AssertionSuccess();
  }

  // False covers both a hidden view and a path that finds nothing, so a misspelt path also reads
  // as not visible.
  bool Visible(std::string_view path) {
    View* view = scene->Find(path);
    return view != nullptr && view->ActiveInHierarchy();
  }

  // A tap on a shown button, delivered in the next frame.
  ::testing::AssertionResult Tap(std::string_view path) {
    View* view = scene->Find(path);
    if (view == nullptr || !view->ActiveInHierarchy() || view->GetComponent<Button>() == nullptr) {
      return ::testing::AssertionFailure() << "no shown button at " << path;
    }
    // The click runs later, inside the frame, when the view may already be gone; the weak handle
    // then turns it into nothing. Success therefore means the click was posted and a frame ran,
    // not that the button acted.
    Weak<View> target = view->GetWeak();
    runtime.input().Post([target] {
      if (View* v = target.Get()) v->GetComponent<Button>()->Click();
    });
    Frame();
    return ::testing::AssertionSuccess();
  }

  WebHandler& Web() { return scene->AppObject<WebHandler>(); }
  AppManager& Manager() { return *SceneInstance<AppManager>(); }

  static constexpr double kFrame = 1.0 / 30.0;

  // Members are built in this order: http takes pictures, platform takes the services above it,
  // and runtime takes the clock. Moving one above something its initialiser uses would hand over
  // an object not yet constructed.
  fakes::FakePlatform fakes;
  DesktopPictures pictures;
  CurlHttp http;
  WorkerThread background{fakes.log};
  Platform platform{fakes.log,          http,           fakes.store,
                    pictures,           fakes.location, fakes.permissions,
                    fakes.webView,      fakes.gallery,  fakes.push,
                    fakes.localisation, fakes.app,      fakes.wallClock,
                    background};
  VirtualClock clock;
  Runtime runtime{clock, fakes.log};
  std::unique_ptr<Scene> scene;

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace rorizar::backend_integration
