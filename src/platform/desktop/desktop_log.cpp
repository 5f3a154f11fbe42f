#include "platform/desktop/desktop_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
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

std::string EscapeLogText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += "\\u0085";
      ++i;
    } else if (c == 0xe2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

DesktopLog::DesktopLog(const std::string& filePath, const WallClock& clock, int consoleFd,
                       DesktopLogLimits limits)
    : clock_(clock), consoleFd_(consoleFd), path_(filePath), limits_(limits) {
  if (path_.empty()) return;
  if (std::string problem = OpenFile(); !problem.empty()) {
    const std::string note =
        "Log file " + path_ + " cannot be opened: " + problem + "; logging to the console only\n";
    WriteAll(consoleFd_, note);
  }
}

std::string DesktopLog::OpenFile() {
  // The log holds addresses and the customer's history: owner only. A link planted where the
  // log goes would otherwise receive it, wherever it points.
  const int fd = ::open(path_.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "it is not a regular file";
  }
  // A file left by an older run may be readable by others; it is ours, so it is made private.
  if ((st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
  fileFd_ = fd;
  fileBytes_ = static_cast<std::size_t>(st.st_size);
  return {};
}

void DesktopLog::Rotate() {
  ::close(fileFd_);
  fileFd_ = -1;
  const auto numbered = [this](int n) { return path_ + "." + std::to_string(n); };
  // rename never follows a link at its target: a planted "<path>.1" is replaced, not written
  // through.
  if (limits_.keptFiles <= 0) {
    std::remove(path_.c_str());
  } else {
    std::remove(numbered(limits_.keptFiles).c_str());
    for (int n = limits_.keptFiles - 1; n >= 1; --n) {
      std::rename(numbered(n).c_str(), numbered(n + 1).c_str());
    }
    std::rename(path_.c_str(), numbered(1).c_str());
  }
  if (std::string problem = OpenFile(); !problem.empty()) {
    WriteAll(consoleFd_, "Log file " + path_ + " cannot be begun again: " + problem +
                             "; logging to the console only\n");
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
    // putting a session token or a customer's number on disk. Masking comes before escaping, so
    // a token header on a line of its own is still found at its line start.
    record += EscapeLogText(MaskPhoneNumbers(MaskSecrets(line)));
    record += '\n';
    std::lock_guard lock(mutex_);
    if (fileFd_ >= 0 && fileBytes_ > 0 && fileBytes_ + record.size() > limits_.maxFileBytes) {
      Rotate();
    }
    WriteAll(fileFd_, record);
    if (fileFd_ >= 0) fileBytes_ += record.size();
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
