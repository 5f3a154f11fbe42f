/*
 * Loads a shared library the first time it is asked for and keeps the one module object it hands
 * out in process-wide state. AllowOnDemand has to come first; the next Get makes the single load
 * attempt and settles g_state as Loaded or Unavailable, which later calls just read. Loaded and
 * Pump never start a load themselves.
 */
#include "platform/desktop/gtk_host.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/desktop/gtk_module.hpp"

namespace rorizar {

namespace {

enum class State { NotAllowed, Allowed, Loaded, Unavailable };

State g_state = State::NotAllowed;
Log* g_log = nullptr;
GtkModule* g_module = nullptr;

// The module installed beside the program; a program that links it itself (the benchmarks)
// finds it loaded already under its own name.
std::string ModulePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / kGtkModuleFile;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  // Without a slash in it, the name makes dlopen search the loaded libraries and the system's
  // library paths.
  return kGtkModuleFile;
}

GtkModule* Load(std::string& error) {
  const std::string path = ModulePath();
  // RTLD_NOW resolves the symbols here, so a missing one is reported as a load error instead of
  // ending the program at a later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error =
        "the toolkit module cannot be loaded (" + std::string(why != nullptr ? why : path) + ")";
    return nullptr;
  }
  // The module stays loaded for the rest of the run: GTK cannot be unloaded.
  auto entry = reinterpret_cast<GtkModuleEntry>(dlsym(library, kGtkModuleEntry));
  if (entry == nullptr) {
    error = path + " is not the client's toolkit module";
    return nullptr;
  }
  GtkModule* module = entry();
  if (module == nullptr || !module->Initialise()) {
    error = "no display for GTK";
    return nullptr;
  }
  return module;
}

}  // namespace

void GtkHost::AllowOnDemand(Log& log) {
  g_log = &log;
  // Only NotAllowed moves on: a repeated call swaps the log but never restarts a finished attempt.
  if (g_state == State::NotAllowed) g_state = State::Allowed;
}

GtkModule* GtkHost::Get() {
  if (g_state == State::Allowed) {
    std::string error;
    g_module = Load(error);
    g_state = g_module != nullptr ? State::Loaded : State::Unavailable;
    if (g_module == nullptr && g_log != nullptr) {
      g_log->Warning("GTK cannot be initialised: no web view, no gallery: " + error);
    }
  }
  return g_state == State::Loaded ? g_module : nullptr;
}

bool GtkHost::Loaded() {
  return g_state == State::Loaded;
}

void GtkHost::Pump() {
  if (g_state == State::Loaded) g_module->Pump();
}

}  // namespace rorizar
