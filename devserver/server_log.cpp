/*
 * Stamps a line with the local time to the millisecond and writes it to stderr in one piece.
 */
#include "server_log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace rorizar::devserver {

void LogLine(std::string_view line) {
  static std::mutex mutex;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms));
  // The text is complete before the lock is taken, so threads hold each other up only for the
  // write and flush.
  std::string text = std::string(stamp) + " " + std::string(line) + "\n";
  std::lock_guard guard(mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace rorizar::devserver
