#pragma once

#include <memory>

#include "platform/desktop/desktop_gallery.hpp"
#include "platform/desktop/desktop_web_page.hpp"

namespace rorizar {

// What the desktop's toolkit module offers the client: GTK and WebKitGTK live in a library of
// their own (librorizar_gtk.so), loaded the first time a web page or the file chooser is
// needed, so that a run that never shows either (every headless run) maps neither toolkit. Only
// this interface crosses between the client and the module; no GTK type does.
class GtkModule {
 public:
  virtual ~GtkModule() = default;
  // Initialises GTK on the calling (user-interface) thread; false without a display to open.
  virtual bool Initialise() = 0;
  // Dispatches what GTK's default main context has ready, never waiting.
  virtual void Pump() = 0;
  virtual std::unique_ptr<DesktopWebPage> CreatePage(std::shared_ptr<WebPagesShared> shared) = 0;
  virtual std::unique_ptr<FileChooser> CreateFileChooser() = 0;
};

// The module's one exported entry point: its toolkit, which lives as long as the process.
inline constexpr const char* kGtkModuleEntry = "rorizar_gtk_module";
inline constexpr const char* kGtkModuleFile = "librorizar_gtk.so";
using GtkModuleEntry = GtkModule* (*)();

}  // namespace rorizar
