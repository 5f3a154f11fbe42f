#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rorizar::devserver {

// Reply texts read from the database, each kept under the database's version as it was before
// the reading began (Database::DataVersion). A kept text is handed out only while the version is
// still the same, so any commit since, by any client, sends the next request back to the file:
// what a write changed is in the very next reply.
class ReplyCache {
 public:
  explicit ReplyCache(std::size_t mostHeld = 10000) : mostHeld_(mostHeld) {}

  // Calls `use` with the text kept for `key` if it was read at `version`; false otherwise. The
  // text is valid during the call only.
  template <class Reader>
  bool Use(std::int64_t key, std::uint64_t version, Reader&& use) const {
    std::shared_lock guard(mutex_);
    const auto found = held_.find(key);
    if (found == held_.end() || found->second.version != version) return false;
    use(std::string_view(found->second.text));
    return true;
  }

  void Keep(std::int64_t key, std::uint64_t version, std::string text) {
    std::unique_lock guard(mutex_);
    // Keys come from the database, but a bound still keeps many one-off readers from growing it.
    if (held_.size() >= mostHeld_ && held_.find(key) == held_.end()) held_.clear();
    auto& held = held_[key];
    // Two readers may race to keep the same key; the reading of the newer version stays.
    if (held.version > version && !held.text.empty()) return;
    held = {version, std::move(text)};
  }

 private:
  struct Held {
    std::uint64_t version = 0;
    std::string text;
  };

  std::size_t mostHeld_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::int64_t, Held> held_;
};

}  // namespace rorizar::devserver
