#include "platform/desktop/desktop_log.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/date_time.hpp"
#include "platform/secret_mask.hpp"

namespace rorizar {
namespace {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "Info";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "Info";
}

// One write per record, so that lines of concurrent writers (and of other processes appending
// to the same file) never interleave inside a record.
// Console lines longer than this are shortened there; the file always gets the whole line.
constexpr std::size_t kConsoleLineLimit = 400;

void WriteAll(int fd, std::string_view bytes) {
  while (fd >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

DesktopLog::DesktopLog(const std::string& filePath, const WallClock& clock, int consoleFd)
    : clock_(clock), consoleFd_(consoleFd) {
  if (filePath.empty()) return;
  // The log holds phone numbers and addresses: owner only.
  fileFd_ = ::open(filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fileFd_ < 0) {
    const std::string note = "Log file " + filePath + " cannot be opened: " + std::strerror(errno) +
                             "; logging to the console only\n";
    WriteAll(consoleFd_, note);
  }
}

DesktopLog::~DesktopLog() {
  if (fileFd_ >= 0) ::close(fileFd_);
}

void DesktopLog::Write(LogLevel level, std::string_view line) {
  try {
    const DateTime now = LocalNow(clock_);
    std::string record = FormatDateTime(now, "yyyy-MM-dd HH:mm:ss");
    record += '.';
    record += static_cast<char>('0' + now.millisecond / 100);
    record += static_cast<char>('0' + now.millisecond / 10 % 10);
    record += static_cast<char>('0' + now.millisecond % 10);
    record += " [";
    record += LevelName(level);
    record += "] ";
    // The callers mask what they log; masking again here keeps a slip in one caller from
    // putting a session token on disk.
    record += MaskSecrets(line);
    record += '\n';
    std::lock_guard lock(mutex_);
    WriteAll(fileFd_, record);
    if (fileFd_ >= 0 && record.size() > kConsoleLineLimit) {
      // A whole reply body is for the file; the console keeps its head readable.
      std::string head = record.substr(0, kConsoleLineLimit);
      // Never cut a UTF-8 character in two.
      while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
        head.pop_back();
      if (!head.empty() && (static_cast<unsigned char>(head.back()) & 0x80) != 0) head.pop_back();
      head +=
          "… (" + std::to_string(record.size() - head.size()) + " more bytes in the log file)\n";
      WriteAll(consoleFd_, head);
    } else {
      WriteAll(consoleFd_, record);
    }
  } catch (...) {
    // Out of memory while formatting: the line is lost, the caller carries on.
  }
}

}  // namespace rorizar
