#pragma once

namespace rorizar {

// GTK for the desktop client (the web view, the gallery's file chooser). GTK is initialised once,
// on the user-interface thread, and its default main context is then pumped once per frame,
// never waiting: GTK's own events, WebKit's signals and GIO's replies all arrive through that
// pump. Without a display nothing is initialised and every GTK facility reports itself
// unavailable.
class GtkHost {
 public:
  // Initialises GTK the first time it is called (later calls repeat the first answer). False
  // when there is no display to open; the process then goes on without GTK.
  static bool Initialise();
  // Whether an earlier Initialise succeeded.
  static bool Available();
  // Dispatches what the default main context has ready and returns at once: called once per
  // frame, before the frame delivers its completions, so that what GTK reported in between is
  // delivered in that same frame. Does nothing before GTK is initialised.
  static void Pump();
};

}  // namespace rorizar
