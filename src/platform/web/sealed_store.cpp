/*
 * Keeps the preferences in memory and turns them into a flat byte record and back. Setters and
 * deletions change the map and mark it dirty; Flush then builds a record and offers it to the
 * writer. Load goes the other way through Parse, which accepts only the exact form that MakeRecord
 * lays out.
 */
#include "platform/web/sealed_store.hpp"

#include <cstdint>
#include <limits>

namespace rorizar {

namespace {

// Least significant byte first: 300 is 0x12c and becomes 2c 01 00 00.
void PutLength(std::string& out, std::size_t length) {
  const auto n = static_cast<std::uint32_t>(length);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
}

// Also checks the length against what is left after the prefix, so the caller can cut that many
// bytes without running past the end.
bool TakeLength(std::string_view& in, std::size_t& length) {
  if (in.size() < 4) return false;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(4);
  length = n;
  return length <= in.size();
}

}  // namespace

std::shared_ptr<const SealedStore::Record> SealedStore::MakeRecord(Values values) {
  auto record = std::make_shared<Record>();
  record->values_ = std::move(values);
  // The lengths must not move while the pieces point at them, hence the reserve.
  record->lengths_.reserve(record->values_.size() * 8);
  record->pieces_.reserve(record->values_.size() * 4);
  // An entry "ab" with the value "xyz" gives pieces of 4, 2, 4 and 3 bytes, 13 in total. Key
  // pieces point into the record's own map and value pieces into the shared strings, so both must
  // stay put while the record lives.
  for (const auto& [key, value] : record->values_) {
    const std::size_t at = record->lengths_.size();
    PutLength(record->lengths_, key.size());
    PutLength(record->lengths_, value->size());
    record->pieces_.emplace_back(record->lengths_.data() + at, 4);
    record->pieces_.emplace_back(key);
    record->pieces_.emplace_back(record->lengths_.data() + at + 4, 4);
    record->pieces_.emplace_back(*value);
    record->total_ += 8 + key.size() + value->size();
  }
  return record;
}

std::string SealedStore::Serialise(const std::map<std::string, std::string, std::less<>>& values) {
  Values shared;
  for (const auto& [key, value] : values) {
    shared.emplace(key, std::make_shared<const std::string>(value));
  }
  const std::shared_ptr<const Record> record = MakeRecord(std::move(shared));
  std::string out;
  out.reserve(record->Total());
  for (std::string_view piece : record->Pieces()) out += piece;
  return out;
}

// Empty input is a valid empty store. A cut length, or one reaching past the end, fails the whole
// parse, and no partial map is returned.
std::optional<std::map<std::string, std::string, std::less<>>> SealedStore::Parse(
    std::string_view bytes) {
  std::map<std::string, std::string, std::less<>> values;
  while (!bytes.empty()) {
    std::size_t keyLength = 0;
    if (!TakeLength(bytes, keyLength)) return std::nullopt;
    std::string key(bytes.substr(0, keyLength));
    bytes.remove_prefix(keyLength);
    std::size_t valueLength = 0;
    if (!TakeLength(bytes, valueLength)) return std::nullopt;
    std::string value(bytes.substr(0, valueLength));
    bytes.remove_prefix(valueLength);
    // Keys are written in order and once each; anything else was not written by this store.
    if (!values.empty() && !(values.rbegin()->first < key)) return std::nullopt;
    values.emplace_hint(values.end(), std::move(key), std::move(value));
  }
  return values;
}

// Neither outcome touches `dirty_`, so loading by itself gives Flush nothing to write.
bool SealedStore::Load(std::string_view bytes) {
  auto parsed = Parse(bytes);
  if (!parsed) {
    log_.Error("The stored preferences do not read; the client starts with an empty store");
    values_.clear();
    return false;
  }
  values_.clear();
  for (auto& [key, value] : *parsed) {
    values_.emplace(key, std::make_shared<const std::string>(std::move(value)));
  }
  return true;
}

std::optional<std::string> SealedStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it->second;
}

void SealedStore::SetString(std::string_view key, std::string_view value) {
  // Puts a new string in place of the old pointer; a record still held by the writer goes on
  // reading the old string.
  values_.insert_or_assign(std::string(key), std::make_shared<const std::string>(value));
  dirty_ = true;
}

void SealedStore::PutString(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::make_shared<const std::string>(std::move(value)));
  dirty_ = true;
}

void SealedStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  // Deleting a missing key leaves the store as it was, so it causes no write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void SealedStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool SealedStore::Flush() {
  if (!dirty_) return true;
  // The values' pointers only: the record names the bytes, it copies none of them.
  if (!writer_ || !writer_(MakeRecord(values_))) {
    log_.Error("The preferences could not be handed to the page's store");
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace rorizar
