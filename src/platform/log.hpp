#pragma once

#include <string_view>

namespace rorizar {

enum class LogLevel { Info, Warning, Error };

// The platform log: diagnostic lines only, never shown to the customer. Implementations must be
// safe to call from the push worker thread as well as the UI thread.
class Log {
 public:
  virtual ~Log() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;

  void Info(std::string_view line) { Write(LogLevel::Info, line); }
  void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  void Error(std::string_view line) { Write(LogLevel::Error, line); }
};

}  // namespace rorizar
