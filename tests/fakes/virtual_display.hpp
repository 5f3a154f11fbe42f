#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/child_process.hpp"

namespace rorizar::journey {

// A virtual X display of the test's own. Each test program picks its numbers from a range of its
// own (`first` onwards, `span` of them, by process id), so the programs ctest runs side by side
// never share a display.
class VirtualDisplay {
 public:
  VirtualDisplay(int first, int span) : number_(first + static_cast<int>(::getpid() % span)) {
    server_ = std::make_unique<RunningProgram>(std::vector<std::string>{
        "Xvfb", ":" + std::to_string(number_), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ready_ = std::filesystem::exists(socket);
  }
  bool Ready() const { return ready_; }
  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int number_;
  bool ready_ = false;
  std::unique_ptr<RunningProgram> server_;
};

}  // namespace rorizar::journey
