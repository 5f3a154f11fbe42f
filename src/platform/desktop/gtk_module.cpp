#include "platform/desktop/gtk_module.hpp"

#include <gtk/gtk.h>

#include "platform/desktop/gtk_file_chooser.hpp"
#include "platform/desktop/webkit_page.hpp"

namespace rorizar {

namespace {

// A burst of ready sources (a page sending many messages) is worked off over a few frames
// rather than stalling one.
constexpr int kMaxDispatchesPerFrame = 64;

class GtkToolkit final : public GtkModule {
 public:
  bool Initialise() override {
    // The client window is an X11 window; GTK's windows are placed over it in the same
    // coordinates, which only X11 offers.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr);
  }

  void Pump() override {
    GMainContext* context = g_main_context_default();
    for (int i = 0; i < kMaxDispatchesPerFrame && g_main_context_pending(context); ++i) {
      g_main_context_iteration(context, FALSE);
    }
  }

  std::unique_ptr<DesktopWebPage> CreatePage(std::shared_ptr<WebPagesShared> shared) override {
    return MakeWebKitPage(std::move(shared));
  }

  std::unique_ptr<FileChooser> CreateFileChooser() override { return MakeGtkFileChooser(); }
};

}  // namespace

}  // namespace rorizar

extern "C" __attribute__((visibility("default"))) rorizar::GtkModule* rorizar_gtk_module() {
  // Never destroyed: GTK itself cannot be shut down and stays for the rest of the process.
  static rorizar::GtkToolkit* toolkit = new rorizar::GtkToolkit();
  return toolkit;
}
