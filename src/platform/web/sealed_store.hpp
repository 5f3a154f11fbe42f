#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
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
 private:
  // Values are shared and never changed in place, so that a record handed over keeps the ones it
  // names while the client sets new ones.
  using Values = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;

 public:
  // The plain bytes of the whole store as the pieces that follow one another in them (`total`
  // bytes in all). The pieces point into the store's own values, which the record keeps alive and
  // unchanged for as long as it is held: handed over this way, a machine list is never copied in
  // the module's memory on its way to the page, and the page can copy it out off its own thread.
  class Record {
   public:
    const std::vector<std::string_view>& Pieces() const { return pieces_; }
    std::size_t Total() const { return total_; }

   private:
    friend class SealedStore;
    Values values_;
    std::string lengths_;
    std::vector<std::string_view> pieces_;
    std::size_t total_ = 0;
  };

  // `writer` takes the record; it seals and replaces the page's record, and may hold the record
  // until the page has copied it.
  using Writer = std::function<bool(std::shared_ptr<const Record> record)>;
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
  static std::shared_ptr<const Record> MakeRecord(Values values);

  Log& log_;
  Writer writer_;
  Values values_;
  bool dirty_ = false;
};

}  // namespace rorizar
