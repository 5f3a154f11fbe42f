#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/main/client_app.hpp"
#include "platform/desktop/drawn_assets.hpp"

int main(int argc, char** argv) {
  using namespace rorizar;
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

// Fontconfig keeps its process-wide font configuration until the process ends, by design. In
// sanitizer builds the leak checker is told not to count it, and nothing else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
