/*
 * Keeps log lines with their levels in memory, in the order written, behind one mutex that each
 * method takes, so other threads may write while a test reads.
 */
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log.hpp"

namespace rorizar::fakes {

// Records every line exactly as written (nothing masked), so tests can search for what leaked.
class FakeLog final : public Log {
 public:
  void Write(LogLevel level, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(level, std::string(line));
  }
  // Returns a copy, since a reference would be read after the lock is released and could clash
  // with a later Write.
  std::vector<std::pair<LogLevel, std::string>> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    // Searches line by line, so a fragment split over two writes is not found.
    for (const auto& [level, line] : lines_) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  std::size_t Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.first == level ? 1 : 0;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace rorizar::fakes
