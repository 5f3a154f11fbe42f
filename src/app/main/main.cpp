#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/main/client_app.hpp"
#include "platform/desktop/drawn_assets.hpp"

namespace {

// The allocator would otherwise raise its threshold for mapping a block of its own to the size
// of the largest such block freed so far: after the first machine list, every buffer of the next
// one (the reply, the list, its text for the store, the sealed store) would come from the heap,
// whose freed middle is never given back, and the resident size would keep the sum of them all.
// Fixed here, a buffer of a megabyte or more is mapped for itself and returned when freed.
constexpr int kOwnMappingFrom = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  using namespace rorizar;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = ParseCommandLine(args, error);
  if (!cl) {
    if (!error.empty()) std::cerr << "rorizar: " << error << "\n";
    std::cerr << Usage();
    return error.empty() ? 0 : 2;
  }
  if (!cl->writeAssets.empty()) {
    if (!WriteDrawnAssets(cl->writeAssets, error)) {
      std::cerr << "rorizar: " << error << "\n";
      return 2;
    }
    std::cout << "rorizar: pictures written to " << cl->writeAssets << "\n";
    return 0;
  }
  ClientApp::InstallStopSignals();
  ClientApp app(std::move(*cl), argv[0]);
  return app.Run();
}

// Fontconfig keeps its process-wide font configuration until the process ends, by design, and so
// do GTK, WebKitGTK's script engine and the D-Bus connection GTK opens; GLib's own allocations
// made for them are reached only through those libraries' frames, which the sanitizer's fast
// unwinder cannot see. In sanitizer builds the leak checker is told not to count these, and
// nothing else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libdbus-1.so\n"
         "leak:g_malloc\n";
}
