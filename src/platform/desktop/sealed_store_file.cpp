#include "platform/desktop/sealed_store_file.hpp"

#include <sodium.h>

#include <algorithm>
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

template <class Out>
void PutLength(Out& out, std::uint64_t n) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  out.append(std::string_view(bytes, sizeof bytes));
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

template <class Text>
bool TakeBytes(std::string_view& in, Text& out) {
  std::uint64_t n = 0;
  if (!TakeLength(in, n) || n > in.size()) return false;
  out = Text(in.data(), static_cast<std::size_t>(n));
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

template <class Out, class Map>
void AppendStoreMap(Out& out, const Map& map) {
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

namespace {

template <class Map>
std::optional<Map> Decode(std::string_view bytes) {
  std::uint64_t count = 0;
  if (!TakeLength(bytes, count)) return std::nullopt;
  // Every entry takes at least its two lengths; a larger count is a lie told before any work.
  if (count > bytes.size() / 16) return std::nullopt;
  Map map;
  typename Map::key_type key;
  typename Map::mapped_type value;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!TakeBytes(bytes, key) || !TakeBytes(bytes, value)) return std::nullopt;
    if (!map.empty() && !(map.rbegin()->first < key)) return std::nullopt;
    map.emplace_hint(map.end(), std::move(key), std::move(value));
  }
  if (!bytes.empty()) return std::nullopt;
  return map;
}

}  // namespace

std::optional<StoreMap> DecodeStoreMap(std::string_view bytes) {
  return Decode<StoreMap>(bytes);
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

// Seals as one call of the library's XChaCha20-Poly1305 (IETF) would, but a piece at a time: the
// map is encoded into one small buffer that is encrypted and handed on whenever it fills, so no
// copy of a large store, plain or sealed, is ever whole in memory. The pieces are whole cipher
// blocks but for the last, which keeps the key stream's counter running across them.
class PieceSealer {
 public:
  PieceSealer(const StoreKey& key, const std::function<bool(std::string_view)>& sink)
      : sink_(sink) {
    RequireSodium();
    std::array<unsigned char, kSealedHeaderSize + kSealedNonceSize> prefix{};
    std::memcpy(prefix.data(), kHeader.data(), kSealedHeaderSize);
    unsigned char* nonce = prefix.data() + kSealedHeaderSize;
    randombytes_buf(nonce, kSealedNonceSize);
    crypto_core_hchacha20(subkey_.data(), nonce, key.data(), nullptr);
    std::memcpy(blockNonce_.data() + 4, nonce + 16, 8);
    std::array<unsigned char, 64> block0{};
    crypto_stream_chacha20_ietf(block0.data(), block0.size(), blockNonce_.data(), subkey_.data());
    crypto_onetimeauth_poly1305_init(&mac_, block0.data());
    sodium_memzero(block0.data(), block0.size());
    crypto_onetimeauth_poly1305_update(&mac_, prefix.data(), kSealedHeaderSize);
    Pad(kSealedHeaderSize);
    ok_ = sink_(std::string_view(reinterpret_cast<const char*>(prefix.data()), prefix.size()));
    buffer_.reserve(kPiece);
  }
  ~PieceSealer() {
    sodium_memzero(subkey_.data(), subkey_.size());
    sodium_memzero(&mac_, sizeof mac_);
    Wipe(buffer_);
  }
  PieceSealer(const PieceSealer&) = delete;
  PieceSealer& operator=(const PieceSealer&) = delete;

  void Append(std::string_view bytes) {
    while (ok_ && !bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kPiece - buffer_.size());
      buffer_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (buffer_.size() == kPiece) Seal();
    }
  }
  void append(std::string_view bytes) { Append(bytes); }

  bool Finish() {
    if (ok_ && !buffer_.empty()) Seal();
    if (!ok_) return false;
    Pad(plainSize_);
    std::array<unsigned char, 16> lengths{};
    for (int i = 0; i < 8; ++i) {
      lengths[i] = static_cast<unsigned char>((std::uint64_t{kSealedHeaderSize} >> (8 * i)) & 0xff);
      lengths[8 + i] = static_cast<unsigned char>((plainSize_ >> (8 * i)) & 0xff);
    }
    crypto_onetimeauth_poly1305_update(&mac_, lengths.data(), lengths.size());
    std::array<unsigned char, kSealedTagSize> tag{};
    crypto_onetimeauth_poly1305_final(&mac_, tag.data());
    return sink_(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} << 10;
  static_assert(kPiece % 64 == 0);

  void Pad(std::uint64_t size) {
    static constexpr unsigned char kZeros[16] = {};
    crypto_onetimeauth_poly1305_update(&mac_, kZeros, (16 - size % 16) % 16);
  }
  void Seal() {
    auto* bytes = reinterpret_cast<unsigned char*>(buffer_.data());
    // The first block of the key stream made the authenticator's key; the text starts at 1.
    const auto counter = static_cast<std::uint32_t>(1 + plainSize_ / 64);
    crypto_stream_chacha20_ietf_xor_ic(bytes, bytes, buffer_.size(), blockNonce_.data(), counter,
                                       subkey_.data());
    crypto_onetimeauth_poly1305_update(&mac_, bytes, buffer_.size());
    plainSize_ += buffer_.size();
    ok_ = sink_(buffer_);
    buffer_.clear();
  }

  const std::function<bool(std::string_view)>& sink_;
  std::array<unsigned char, crypto_core_hchacha20_OUTPUTBYTES> subkey_{};
  std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> blockNonce_{};
  crypto_onetimeauth_poly1305_state mac_{};
  std::string buffer_;
  std::uint64_t plainSize_ = 0;
  bool ok_ = true;
};

template <class Map>
bool SealInPieces(const Map& map, const StoreKey& key,
                  const std::function<bool(std::string_view)>& sink) {
  PieceSealer sealer(key, sink);
  AppendStoreMap(sealer, map);
  return sealer.Finish();
}

template <class Map>
std::string Seal(const Map& map, const StoreKey& key) {
  std::string file;
  file.reserve(kSealedMinimumSize + EncodedSize(map));
  const std::function<bool(std::string_view)> sink = [&file](std::string_view piece) {
    file.append(piece);
    return true;
  };
  SealInPieces(map, key, sink);
  return file;
}

}  // namespace

bool SealStoreViewInPieces(const StoreMapView& map, const StoreKey& key,
                           const std::function<bool(std::string_view)>& sink) {
  return SealInPieces(map, key, sink);
}

std::string SealStoreFile(const StoreMap& map, const StoreKey& key) {
  return Seal(map, key);
}

std::string SealStoreView(const StoreMapView& map, const StoreKey& key) {
  return Seal(map, key);
}

namespace {

// Checks the frame and decrypts the body where it lies; the plain bytes are then the returned
// part of `file`.
std::variant<std::string_view, SealedFileError> Unseal(std::string& file, const StoreKey& key) {
  RequireSodium();
  if (file.size() < kSealedMinimumSize) return SealedFileError::TooShort;
  auto* in = reinterpret_cast<unsigned char*>(file.data());
  if (std::memcmp(in, kHeader.data(), 4) != 0) return SealedFileError::NotAStoreFile;
  if (in[4] != kFormatVersion) return SealedFileError::UnsupportedVersion;
  // The reserved bytes are not checked here: they are part of the associated data, so a change
  // to them fails authentication below.
  const unsigned char* nonce = in + kSealedHeaderSize;
  unsigned char* sealed = in + kSealedHeaderSize + kSealedNonceSize;
  const std::size_t sealedSize = file.size() - kSealedHeaderSize - kSealedNonceSize;
  unsigned long long plainSize = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(sealed, &plainSize, nullptr, sealed, sealedSize,
                                                 in, kSealedHeaderSize, nonce, key.data()) != 0) {
    return SealedFileError::AuthenticationFailed;
  }
  return std::string_view(reinterpret_cast<const char*>(sealed),
                          static_cast<std::size_t>(plainSize));
}

}  // namespace

std::variant<StoreMap, SealedFileError> OpenSealedStoreFile(std::string_view file,
                                                            const StoreKey& key) {
  std::string plain(file);
  std::variant<StoreMapView, SealedFileError> view = ViewSealedStoreFile(plain, key);
  std::variant<StoreMap, SealedFileError> opened = SealedFileError::Malformed;
  if (const auto* error = std::get_if<SealedFileError>(&view)) {
    opened = *error;
  } else {
    StoreMap map;
    for (const auto& [name, value] : std::get<StoreMapView>(view)) {
      map.emplace_hint(map.end(), name, value);
    }
    opened = std::move(map);
  }
  Wipe(plain);
  return opened;
}

std::variant<StoreMapView, SealedFileError> ViewSealedStoreFile(std::string& file,
                                                                const StoreKey& key) {
  std::variant<std::string_view, SealedFileError> plain = Unseal(file, key);
  if (const auto* error = std::get_if<SealedFileError>(&plain)) return *error;
  std::optional<StoreMapView> map = Decode<StoreMapView>(std::get<std::string_view>(plain));
  if (!map) return SealedFileError::Malformed;
  return std::move(*map);
}

}  // namespace rorizar
