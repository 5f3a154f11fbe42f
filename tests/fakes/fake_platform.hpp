#pragma once

#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "tests/fakes/fake_app_services.hpp"
#include "tests/fakes/fake_background_work.hpp"
#include "tests/fakes/fake_gallery.hpp"
#include "tests/fakes/fake_http.hpp"
#include "tests/fakes/fake_localisation.hpp"
#include "tests/fakes/fake_location.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/fakes/fake_pictures.hpp"
#include "tests/fakes/fake_push.hpp"
#include "tests/fakes/fake_web_view.hpp"
#include "tests/fakes/fixed_wall_clock.hpp"
#include "tests/fakes/memory_store.hpp"

namespace rorizar::fakes {

// One fake of every device service, wired together as the app wires the real ones: picture
// requests of the HTTP fake decode with the pictures fake. Members are public so a test scripts
// and inspects them directly.
class FakePlatform {
 public:
  FakePlatform(std::string readOnlyFolder = {}, std::string writableFolder = {})
      : app(std::move(readOnlyFolder), std::move(writableFolder)) {}
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Platform& platform() { return platform_; }

  // The completions step of every service, in one call, for tests that drive frames by hand.
  void DeliverCompletions() {
    http.DeliverCompletions();
    location.DeliverCompletions();
    webView.DeliverCompletions();
    gallery.DeliverCompletions();
    background.DeliverCompletions();
  }

  FakeLog log;
  FakePictures pictures;
  FakeHttp http{&pictures};
  MemoryStore store;
  FakeLocation location;
  FakePermissions permissions;
  FakeWebView webView;
  FakeGallery gallery;
  FakePush push;
  FakeLocalisation localisation;
  FakeAppServices app;
  FixedWallClock wallClock;
  FakeBackgroundWork background;

 private:
  Platform platform_{log,     http, store,        pictures, location,  permissions, webView,
                     gallery, push, localisation, app,      wallClock, background};
};

}  // namespace rorizar::fakes
