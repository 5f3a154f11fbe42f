#pragma once

#include "platform/log.hpp"

namespace rorizar {

class GtkModule;

// GTK for the desktop client (the web view, the gallery's file chooser), loaded on demand. A
// client with a window allows it once; the toolkit module is then loaded and GTK initialised, on
// the user-interface thread, the first time a page or the chooser asks for it, and its default
// main context is pumped once per frame from then on, never waiting: GTK's own events, WebKit's
// signals and GIO's replies all arrive through that pump. A run that never allows it (headless)
// or never needs it maps no toolkit library at all.
class GtkHost {
 public:
  // From now on GTK may be loaded when it is first needed; a failure to load it or to open the
  // display is written to `log` once.
  static void AllowOnDemand(Log& log);
  // The toolkit, loaded and initialised by the first call after AllowOnDemand (later calls
  // repeat the first answer); null when it is not allowed, cannot be loaded or finds no display.
  static GtkModule* Get();
  // Whether the toolkit is loaded and initialised.
  static bool Loaded();
  // Dispatches what the default main context has ready and returns at once: called once per
  // frame, before the frame delivers its completions, so that what GTK reported in between is
  // delivered in that same frame. Does nothing before GTK is loaded.
  static void Pump();
};

}  // namespace rorizar
