#pragma once

#include <unistd.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/log.hpp"
#include "platform/wall_clock.hpp"

namespace rorizar {

struct DesktopLogLimits {
  // A file that would grow past this is renamed "<path>.1" (the one before that "<path>.2", and
  // so on) and a new file is begun.
  std::size_t maxFileBytes = std::size_t{5} << 20;
  // Older files kept beside the current one; the oldest beyond them is removed.
  int keptFiles = 2;
};

// The desktop log: every record, stamped with local time and level, goes to the console and is
// appended to a file readable by the owner only. A record is always one line: control
// characters and line separators in the text are written escaped, so that no logged text (a
// reply body, say) can pass itself off as a record of its own. Session tokens and customers'
// phone numbers are masked. Writing never throws and never fails the caller: a log that cannot be
// written is not a reason to stop the client.
class DesktopLog final : public Log {
 public:
  // An empty `filePath` logs to the console only. `consoleFd` is the console's descriptor
  // (stderr unless a test captures it); -1 turns the console off. The file is never opened
  // through a symbolic link, and anything but a regular file there is refused.
  DesktopLog(const std::string& filePath, const WallClock& clock, int consoleFd = STDERR_FILENO,
             DesktopLogLimits limits = {});
  ~DesktopLog() override;
  DesktopLog(const DesktopLog&) = delete;
  DesktopLog& operator=(const DesktopLog&) = delete;

  void Write(LogLevel level, std::string_view line) override;

  // False when the file could not be opened; the console still gets every line.
  bool FileOpen() const { return fileFd_ >= 0; }

 private:
  // Opens (or creates) the file at `path_`; the reason when it cannot.
  std::string OpenFile();
  // Moves the current file aside and begins a new one. Called with the mutex held.
  void Rotate();

  std::mutex mutex_;
  const WallClock& clock_;
  int consoleFd_;
  std::string path_;
  DesktopLogLimits limits_;
  int fileFd_ = -1;
  std::size_t fileBytes_ = 0;
};

// The text as one log line: control characters (but tab) and the Unicode line separators
// (U+0085, U+2028, U+2029) written as escapes ("\n", "\r", "\x1b", "\u2028").
std::string EscapeLogText(std::string_view text);

}  // namespace rorizar
