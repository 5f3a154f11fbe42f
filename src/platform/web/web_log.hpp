#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/log.hpp"

namespace rorizar {

// The browser's log: every record masked (session tokens, customers' phone numbers), escaped to
// one line and capped, written to the console and kept in a bounded ring that support can read.
class WebLog final : public Log {
 public:
  static constexpr std::size_t kMaxLineBytes = 4096;
  static constexpr std::size_t kRingLines = 500;

  void Write(LogLevel level, std::string_view line) override;
  const std::deque<std::string>& Ring() const { return ring_; }

  // The record as it is written: masked first, so that escaping cannot hide a secret from the
  // mask, then escaped and cut to the cap.
  static std::string Record(LogLevel level, std::string_view line);

 private:
  std::deque<std::string> ring_;
};

}  // namespace rorizar
