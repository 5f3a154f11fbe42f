#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_work.hpp"
#include "platform/key_value_store.hpp"
#include "platform/log.hpp"

namespace rorizar {

// The preference store of the browser: the page keeps one record in IndexedDB, sealed with
// AES-GCM under a key the browser will not hand out (js/library_store.js). The page opens the
// record before the client starts and hands over its plain bytes; a flush hands the new bytes
// back, and the page replaces the record in one transaction, so a reload sees either the old
// record or the new one. A record that does not open (or does not read) is set aside by the
// page, and the client starts with an empty store: signed out.
class SealedStore final : public KeyValueStore {
 public:
  // `writer` takes the plain bytes of the whole store; it seals and replaces the record. It may
  // keep the bytes (shared, never changed) until the page has taken them.
  using Writer = std::function<bool(std::shared_ptr<const std::string> bytes)>;
  SealedStore(Log& log, Writer writer) : log_(log), writer_(std::move(writer)) {}

  // Where FlushSoon lays out the bytes: off the page's thread, since a machine list is
  // megabytes. Without it FlushSoon is Flush. `background` must outlive its work's completions
  // reaching this store (it drops them when destroyed first).
  void SerialiseIn(BackgroundWork& background) { background_ = &background; }

  // The bytes the page opened; false (the store stays empty) when they do not read.
  bool Load(std::string_view bytes);

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  std::optional<std::string> GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void PutString(std::string_view key, std::string value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Flush() override;
  bool FlushSoon() override;

  // The record's plain form: for each entry, the key's and the value's lengths (four bytes each,
  // little-endian) and their bytes; keys in order.
  static std::string Serialise(const std::map<std::string, std::string, std::less<>>& values);
  static std::optional<std::map<std::string, std::string, std::less<>>> Parse(
      std::string_view bytes);

 private:
  // Values are shared and never changed in place, so a flush under way keeps the ones it lays
  // out while the client sets new ones.
  using Values = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;
  static std::string Serialise(const Values& values);
  bool HandOver(std::shared_ptr<const std::string> bytes, std::uint64_t generation);

  Log& log_;
  Writer writer_;
  BackgroundWork* background_ = nullptr;
  Values values_;
  bool dirty_ = false;
  // Each flush's place in the order they were asked for; bytes older than the last handed over
  // are dropped, so the record never goes back to an earlier state.
  std::uint64_t generation_ = 0;
  std::uint64_t handed_ = 0;
};

}  // namespace rorizar
