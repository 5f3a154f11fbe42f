#pragma once

#include <unistd.h>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/log.hpp"
#include "platform/wall_clock.hpp"

namespace rorizar {

// The desktop log: every line, stamped with local time and level, goes to the console and is
// appended to a file readable by the owner only. Writing never throws and never fails the
// caller: a log that cannot be written is not a reason to stop the client.
class DesktopLog final : public Log {
 public:
  // An empty `filePath` logs to the console only. `consoleFd` is the console's descriptor
  // (stderr unless a test captures it); -1 turns the console off.
  DesktopLog(const std::string& filePath, const WallClock& clock, int consoleFd = STDERR_FILENO);
  ~DesktopLog() override;
  DesktopLog(const DesktopLog&) = delete;
  DesktopLog& operator=(const DesktopLog&) = delete;

  void Write(LogLevel level, std::string_view line) override;

  // False when the file could not be opened; the console still gets every line.
  bool FileOpen() const { return fileFd_ >= 0; }

 private:
  std::mutex mutex_;
  const WallClock& clock_;
  int consoleFd_;
  int fileFd_ = -1;
};

}  // namespace rorizar
