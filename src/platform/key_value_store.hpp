#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rorizar {

// The client's private preference store of strings. Writes are kept in memory until Flush.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual std::optional<std::string> GetString(std::string_view key) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // SetString of a value the caller has no more use for: a store that keeps its values as
  // strings takes this one over instead of copying it (a machine list is megabytes).
  virtual void PutString(std::string_view key, std::string value) { SetString(key, value); }
  // Removes one key with its value; nothing happens when it is not there.
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Makes every change durable; false (and a log line) when it could not be written.
  virtual bool Flush() = 0;
  // Starts making every change durable and returns without waiting for the disk. A later Flush
  // waits for it, and so does closing the store, so no change asked for is lost on an orderly
  // quit. False (and a log line) when it is known at once that nothing can be written; a write
  // that fails later is logged by the store.
  virtual bool FlushSoon() { return Flush(); }
};

}  // namespace rorizar
