#pragma once

#include "platform/app_services.hpp"
#include "platform/background_work.hpp"
#include "platform/gallery.hpp"
#include "platform/http.hpp"
#include "platform/key_value_store.hpp"
#include "platform/localisation.hpp"
#include "platform/location.hpp"
#include "platform/log.hpp"
#include "platform/pictures.hpp"
#include "platform/push.hpp"
#include "platform/wall_clock.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// Every device service the screens may reach. The app builds it from the desktop
// implementations, tests from the fakes; screens never see which.
struct Platform {
  Log& log;
  Http& http;
  KeyValueStore& store;
  Pictures& pictures;
  Location& location;
  Permissions& permissions;
  WebView& webView;
  Gallery& gallery;
  Push& push;
  Localisation& localisation;
  AppServices& app;
  WallClock& wallClock;
  BackgroundWork& background;
};

}  // namespace rorizar
