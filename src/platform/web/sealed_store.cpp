#include "platform/web/sealed_store.hpp"

#include <cstdint>
#include <limits>

namespace rorizar {

namespace {

void PutLength(std::string& out, std::size_t length) {
  const auto n = static_cast<std::uint32_t>(length);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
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
  Values shared;
  for (const auto& [key, value] : values) {
    shared.emplace(key, std::make_shared<const std::string>(value));
  }
  return Serialise(shared);
}

std::string SealedStore::Serialise(const Values& values) {
  // Sized once: growing a buffer of megabytes step by step copies it over and over.
  std::size_t size = 0;
  for (const auto& [key, value] : values) size += 8 + key.size() + value->size();
  std::string out;
  out.reserve(size);
  for (const auto& [key, value] : values) {
    PutLength(out, key.size());
    out += key;
    PutLength(out, value->size());
    out += *value;
  }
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
  values_.insert_or_assign(std::string(key), std::make_shared<const std::string>(value));
  dirty_ = true;
}

void SealedStore::PutString(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::make_shared<const std::string>(std::move(value)));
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

bool SealedStore::HandOver(std::shared_ptr<const std::string> bytes, std::uint64_t generation) {
  if (generation <= handed_) return true;
  if (!writer_ || !writer_(std::move(bytes))) {
    log_.Error("The preferences could not be handed to the page's store");
    dirty_ = true;
    return false;
  }
  handed_ = generation;
  return true;
}

bool SealedStore::Flush() {
  // A flush under way may be older than the values: this one hands over what they are now.
  if (!dirty_ && handed_ == generation_) return true;
  dirty_ = false;
  const std::uint64_t generation = ++generation_;
  return HandOver(std::make_shared<const std::string>(Serialise(values_)), generation);
}

bool SealedStore::FlushSoon() {
  if (background_ == nullptr) return Flush();
  if (!dirty_) return true;
  dirty_ = false;
  const std::uint64_t generation = ++generation_;
  // The values' pointers only: the work lays out the bytes while the client goes on.
  auto snapshot = std::make_shared<const Values>(values_);
  auto bytes = std::make_shared<std::shared_ptr<const std::string>>();
  background_->Run(
      [snapshot, bytes] { *bytes = std::make_shared<const std::string>(Serialise(*snapshot)); },
      // The background work drops this when it is destroyed, which happens before the store.
      [this, bytes, generation] {
        if (*bytes) {
          HandOver(std::move(*bytes), generation);
        } else if (generation > handed_) {
          log_.Error("The preferences could not be laid out for the page's store");
          dirty_ = true;
        }
      });
  return true;
}

}  // namespace rorizar
