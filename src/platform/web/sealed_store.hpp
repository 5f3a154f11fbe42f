#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // `writer` takes the plain bytes of the whole store, as the pieces that follow one another in
  // them (`total` bytes in all); it seals and replaces the record. Handed over in pieces, a
  // machine list is not copied once more in the module's memory on its way to the page.
  using Writer =
      std::function<bool(const std::vector<std::string_view>& pieces, std::size_t total)>;
  SealedStore(Log& log, Writer writer) : log_(log), writer_(std::move(writer)) {}

  // The bytes the page opened; false (the store stays empty) when they do not read.
  bool Load(std::string_view bytes);

  bool HasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  std::optional<std::string> GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void PutString(std::string_view key, std::string value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Flush() override;

  // The record's plain form: for each entry, the key's and the value's lengths (four bytes each,
  // little-endian) and their bytes; keys in order.
  static std::string Serialise(const std::map<std::string, std::string, std::less<>>& values);
  static std::optional<std::map<std::string, std::string, std::less<>>> Parse(
      std::string_view bytes);

 private:
  Log& log_;
  Writer writer_;
  std::map<std::string, std::string, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace rorizar
