#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace rorizar {

// The whole preference store as it lives in memory and is sealed to disk.
using StoreMap = std::map<std::string, std::string, std::less<>>;
// The same entries held elsewhere; sealed to the very bytes the map would be.
using StoreMapView = std::map<std::string_view, std::string_view, std::less<>>;

// The 32-byte secret that seals the store. Wiped when it goes out of scope so that a copy of the
// key does not linger in freed memory.
class StoreKey {
 public:
  static constexpr std::size_t kSize = 32;

  explicit StoreKey(std::span<const unsigned char, kSize> bytes);
  StoreKey(const StoreKey& other);
  StoreKey& operator=(const StoreKey& other);
  ~StoreKey();

  // A fresh key from the operating system's random source.
  static StoreKey Random();

  const unsigned char* data() const { return bytes_.data(); }

 private:
  StoreKey() = default;
  std::array<unsigned char, kSize> bytes_{};
};

// The map as plain bytes: an entry count, then each key and value with its length before it,
// every number a little-endian 64-bit integer. Keys are written in ascending byte order, so one
// map has exactly one encoding.
std::string EncodeStoreMap(const StoreMap& map);

// The inverse of EncodeStoreMap. Anything but a canonical encoding is refused: a length that runs
// past the end, trailing bytes, or keys that repeat or are out of order (which would otherwise let
// two different files mean the same map, or one file mean two maps depending on who reads it).
std::optional<StoreMap> DecodeStoreMap(std::string_view bytes);

// Layout of a sealed file: an 8-byte header (magic "RZKV", format version, three zero bytes), a
// 24-byte random nonce, then the encoded map encrypted with XChaCha20-Poly1305 with its 16-byte
// tag at the end. The header is authenticated as associated data, so a changed version byte is
// caught like any other tampering.
inline constexpr std::size_t kSealedHeaderSize = 8;
inline constexpr std::size_t kSealedNonceSize = 24;
inline constexpr std::size_t kSealedTagSize = 16;
inline constexpr std::size_t kSealedMinimumSize =
    kSealedHeaderSize + kSealedNonceSize + kSealedTagSize;

enum class SealedFileError {
  TooShort,              // shorter than header, nonce and tag
  NotAStoreFile,         // the magic is wrong
  UnsupportedVersion,    // a format this build does not know
  AuthenticationFailed,  // tampered, truncated, or sealed with another key
  Malformed,             // authentic, but the decrypted bytes are not an encoded map
};

// Why a file was refused, as the predicate of a log line ("<file> failed authentication").
// Never includes any of the file's content.
std::string_view DescribeSealedFileError(SealedFileError error);

// Seals the map under a fresh random nonce; two seals of one map never produce the same bytes.
std::string SealStoreFile(const StoreMap& map, const StoreKey& key);
// The same for entries held elsewhere, without copying them.
std::string SealStoreView(const StoreMapView& map, const StoreKey& key);
// The same bytes handed to `sink` piece by piece (each at most 64 KiB), so that a large store is
// never whole in memory; stops and returns false as soon as the sink does.
bool SealStoreViewInPieces(const StoreMapView& map, const StoreKey& key,
                           const std::function<bool(std::string_view)>& sink);

// Opens a sealed file. Any input is handled: it either yields the map or says why not.
std::variant<StoreMap, SealedFileError> OpenSealedStoreFile(std::string_view file,
                                                            const StoreKey& key);
// The same without a copy: the file is decrypted where it lies and the entries point into it.
// Its plain bytes are then the caller's to wipe.
std::variant<StoreMapView, SealedFileError> ViewSealedStoreFile(std::string& file,
                                                                const StoreKey& key);

}  // namespace rorizar
