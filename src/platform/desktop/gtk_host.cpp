#include "platform/desktop/gtk_host.hpp"

#include <gtk/gtk.h>

namespace rorizar {

namespace {

enum class State { NotTried, Available, Unavailable };

State g_state = State::NotTried;

// A burst of ready sources (a page sending many messages) is worked off over a few frames
// rather than stalling one.
constexpr int kMaxDispatchesPerFrame = 64;

}  // namespace

bool GtkHost::Initialise() {
  if (g_state == State::NotTried) {
    // The client window is an X11 window; GTK's windows are placed over it in the same
    // coordinates, which only X11 offers.
    gdk_set_allowed_backends("x11");
    g_state = gtk_init_check(nullptr, nullptr) ? State::Available : State::Unavailable;
  }
  return g_state == State::Available;
}

bool GtkHost::Available() {
  return g_state == State::Available;
}

void GtkHost::Pump() {
  if (g_state != State::Available) return;
  GMainContext* context = g_main_context_default();
  for (int i = 0; i < kMaxDispatchesPerFrame && g_main_context_pending(context); ++i) {
    g_main_context_iteration(context, FALSE);
  }
}

}  // namespace rorizar
