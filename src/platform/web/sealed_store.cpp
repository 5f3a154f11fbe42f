#include "platform/web/sealed_store.hpp"

#include <cstdint>
#include <limits>

namespace rorizar {

namespace {

void PutLength(std::string& out, std::size_t length) {
  const auto n = static_cast<std::uint32_t>(length);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
}

// The record's plain form as pieces: the lengths are written into `lengths` (which must not grow
// while the pieces are in use, hence its reserve), the keys and values are pointed at.
std::vector<std::string_view> Pieces(const std::map<std::string, std::string, std::less<>>& values,
                                     std::string& lengths, std::size_t& total) {
  lengths.clear();
  lengths.reserve(values.size() * 8);
  std::vector<std::string_view> pieces;
  pieces.reserve(values.size() * 4);
  total = 0;
  for (const auto& [key, value] : values) {
    const std::size_t at = lengths.size();
    PutLength(lengths, key.size());
    PutLength(lengths, value.size());
    pieces.emplace_back(lengths.data() + at, 4);
    pieces.emplace_back(key);
    pieces.emplace_back(lengths.data() + at + 4, 4);
    pieces.emplace_back(value);
    total += 8 + key.size() + value.size();
  }
  return pieces;
}

bool TakeLength(std::string_view& in, std::size_t& length) {
  if (in.size() < 4) return false;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(4);
  length = n;
  return length <= in.size();
}

}  // namespace

std::string SealedStore::Serialise(const std::map<std::string, std::string, std::less<>>& values) {
  std::string lengths;
  std::size_t total = 0;
  const std::vector<std::string_view> pieces = Pieces(values, lengths, total);
  std::string out;
  out.reserve(total);
  for (std::string_view piece : pieces) out += piece;
  return out;
}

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

bool SealedStore::Load(std::string_view bytes) {
  auto parsed = Parse(bytes);
  if (!parsed) {
    log_.Error("The stored preferences do not read; the client starts with an empty store");
    values_.clear();
    return false;
  }
  values_ = std::move(*parsed);
  return true;
}

std::optional<std::string> SealedStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void SealedStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  dirty_ = true;
}

void SealedStore::PutString(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
  dirty_ = true;
}

void SealedStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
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
  std::string lengths;
  std::size_t total = 0;
  const std::vector<std::string_view> pieces = Pieces(values_, lengths, total);
  if (!writer_ || !writer_(pieces, total)) {
    log_.Error("The preferences could not be handed to the page's store");
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace rorizar
