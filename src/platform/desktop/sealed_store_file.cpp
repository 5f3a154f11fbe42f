#include "platform/desktop/sealed_store_file.hpp"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rorizar {

static_assert(StoreKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kSealedNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSealedTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace {

constexpr unsigned char kFormatVersion = 1;
constexpr std::array<unsigned char, kSealedHeaderSize> kHeader = {
    'R', 'Z', 'K', 'V', kFormatVersion, 0, 0, 0};

// Without a working random source no nonce or key can be trusted; sealing on regardless would
// quietly weaken every file, so that is the one failure this codec does not survive.
void RequireSodium() {
  if (sodium_init() < 0) std::abort();
}

void PutLength(std::string& out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

// Reads a length and checks it against what is left, so a hostile length never reaches an
// allocation.
bool TakeLength(std::string_view& in, std::uint64_t& n) {
  if (in.size() < 8) return false;
  n = 0;
  for (int i = 0; i < 8; ++i) n |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  in.remove_prefix(8);
  return true;
}

bool TakeBytes(std::string_view& in, std::string& out) {
  std::uint64_t n = 0;
  if (!TakeLength(in, n) || n > in.size()) return false;
  out.assign(in.data(), static_cast<std::size_t>(n));
  in.remove_prefix(static_cast<std::size_t>(n));
  return true;
}

// The plaintext carries the access token; it is wiped before its memory is given back.
void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

}  // namespace

StoreKey::StoreKey(std::span<const unsigned char, kSize> bytes) {
  std::memcpy(bytes_.data(), bytes.data(), kSize);
}

StoreKey::StoreKey(const StoreKey& other) : bytes_(other.bytes_) {}

StoreKey& StoreKey::operator=(const StoreKey& other) {
  bytes_ = other.bytes_;
  return *this;
}

StoreKey::~StoreKey() {
  sodium_memzero(bytes_.data(), bytes_.size());
}

StoreKey StoreKey::Random() {
  RequireSodium();
  StoreKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.bytes_.data());
  return key;
}

namespace {

template <class Map>
std::size_t EncodedSize(const Map& map) {
  std::size_t size = 8;
  for (const auto& [key, value] : map) size += 16 + key.size() + value.size();
  return size;
}

template <class Map>
void AppendStoreMap(std::string& out, const Map& map) {
  PutLength(out, map.size());
  for (const auto& [key, value] : map) {
    PutLength(out, key.size());
    out.append(key);
    PutLength(out, value.size());
    out.append(value);
  }
}

}  // namespace

std::string EncodeStoreMap(const StoreMap& map) {
  std::string out;
  out.reserve(EncodedSize(map));
  AppendStoreMap(out, map);
  return out;
}

std::optional<StoreMap> DecodeStoreMap(std::string_view bytes) {
  std::uint64_t count = 0;
  if (!TakeLength(bytes, count)) return std::nullopt;
  // Every entry takes at least its two lengths; a larger count is a lie told before any work.
  if (count > bytes.size() / 16) return std::nullopt;
  StoreMap map;
  std::string key;
  std::string value;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!TakeBytes(bytes, key) || !TakeBytes(bytes, value)) return std::nullopt;
    if (!map.empty() && !(map.rbegin()->first < key)) return std::nullopt;
    map.emplace_hint(map.end(), std::move(key), std::move(value));
  }
  if (!bytes.empty()) return std::nullopt;
  return map;
}

std::string_view DescribeSealedFileError(SealedFileError error) {
  switch (error) {
    case SealedFileError::TooShort:
      return "is too short to be a store file (truncated)";
    case SealedFileError::NotAStoreFile:
      return "is not a store file";
    case SealedFileError::UnsupportedVersion:
      return "is of an unsupported store file version";
    case SealedFileError::AuthenticationFailed:
      return "failed authentication (tampered, truncated or sealed with another key)";
    case SealedFileError::Malformed:
      return "is authentic but its content does not parse";
  }
  return "is unreadable";
}

namespace {

template <class Map>
std::string Seal(const Map& map, const StoreKey& key) {
  RequireSodium();
  // The map is encoded where its ciphertext goes and encrypted in place, so a large store is held
  // once while it is sealed, and no copy of the plain bytes is left to wipe.
  constexpr std::size_t kPrefixSize = kSealedHeaderSize + kSealedNonceSize;
  std::string file;
  file.reserve(kPrefixSize + EncodedSize(map) + kSealedTagSize);
  file.resize(kPrefixSize);
  AppendStoreMap(file, map);
  const std::size_t plainSize = file.size() - kPrefixSize;
  file.resize(file.size() + kSealedTagSize);
  auto* out = reinterpret_cast<unsigned char*>(file.data());
  std::memcpy(out, kHeader.data(), kSealedHeaderSize);
  unsigned char* nonce = out + kSealedHeaderSize;
  randombytes_buf(nonce, kSealedNonceSize);
  unsigned long long sealedSize = 0;
  unsigned char* body = out + kPrefixSize;
  crypto_aead_xchacha20poly1305_ietf_encrypt(body, &sealedSize, body, plainSize, out,
                                             kSealedHeaderSize, nullptr, nonce, key.data());
  file.resize(kPrefixSize + static_cast<std::size_t>(sealedSize));
  return file;
}

}  // namespace

std::string SealStoreFile(const StoreMap& map, const StoreKey& key) {
  return Seal(map, key);
}

std::string SealStoreView(const StoreMapView& map, const StoreKey& key) {
  return Seal(map, key);
}

std::variant<StoreMap, SealedFileError> OpenSealedStoreFile(std::string_view file,
                                                            const StoreKey& key) {
  RequireSodium();
  if (file.size() < kSealedMinimumSize) return SealedFileError::TooShort;
  const auto* in = reinterpret_cast<const unsigned char*>(file.data());
  if (std::memcmp(in, kHeader.data(), 4) != 0) return SealedFileError::NotAStoreFile;
  if (in[4] != kFormatVersion) return SealedFileError::UnsupportedVersion;
  // The reserved bytes are not checked here: they are part of the associated data, so a change
  // to them fails authentication below.
  const unsigned char* nonce = in + kSealedHeaderSize;
  const unsigned char* sealed = nonce + kSealedNonceSize;
  const std::size_t sealedSize = file.size() - kSealedHeaderSize - kSealedNonceSize;
  std::string plain(sealedSize - kSealedTagSize, '\0');
  unsigned long long plainSize = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()),
                                                 &plainSize, nullptr, sealed, sealedSize, in,
                                                 kSealedHeaderSize, nonce, key.data()) != 0) {
    return SealedFileError::AuthenticationFailed;
  }
  plain.resize(static_cast<std::size_t>(plainSize));
  std::optional<StoreMap> map = DecodeStoreMap(plain);
  Wipe(plain);
  if (!map) return SealedFileError::Malformed;
  return std::move(*map);
}

}  // namespace rorizar
