#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_value_store.hpp"

namespace rorizar::fakes {

// The preference store in memory. It keeps what was last flushed apart from the live values, so
// a test can tell a value that would survive a restart from one that was only set.
class MemoryStore final : public KeyValueStore {
 public:
  bool HasKey(std::string_view key) const override { return live_.find(key) != live_.end(); }
  std::optional<std::string> GetString(std::string_view key) const override {
    auto it = live_.find(key);
    if (it == live_.end()) return std::nullopt;
    return it->second;
  }
  void SetString(std::string_view key, std::string_view value) override {
    live_.insert_or_assign(std::string(key), std::string(value));
  }
  void DeleteKey(std::string_view key) override {
    if (const auto it = live_.find(key); it != live_.end()) live_.erase(it);
  }
  void DeleteAll() override {
    live_.clear();
    ++deleteAllCount_;
  }
  bool Flush() override {
    ++flushCount_;
    if (failFlush_) return false;
    durable_ = live_;
    return true;
  }

  // Test controls.
  std::size_t FlushCount() const { return flushCount_; }
  std::size_t DeleteAllCount() const { return deleteAllCount_; }
  void FailFlushes(bool fail) { failFlush_ = fail; }
  // The value as of the last successful flush.
  std::optional<std::string> Durable(std::string_view key) const {
    auto it = durable_.find(key);
    if (it == durable_.end()) return std::nullopt;
    return it->second;
  }
  // Everything as of the last successful flush, and a restart: the live values become those.
  const std::map<std::string, std::string, std::less<>>& DurableValues() const { return durable_; }
  void Restart() { live_ = durable_; }
  const std::map<std::string, std::string, std::less<>>& Values() const { return live_; }

 private:
  std::map<std::string, std::string, std::less<>> live_;
  std::map<std::string, std::string, std::less<>> durable_;
  std::size_t flushCount_ = 0;
  std::size_t deleteAllCount_ = 0;
  bool failFlush_ = false;
};

}  // namespace rorizar::fakes
