/*
 * Tests the two layers of the store's file format: a map is encoded as a count and length-prefixed
 * entries, and those bytes are then sealed into header, nonce, ciphertext and tag. Expected bytes
 * are built by hand, and some files are sealed or opened with libsodium directly, so the functions
 * under test are not checked only against each other. Opening gives either the map or an error
 * that names the first check that failed.
 */
#include "platform/desktop/sealed_store_file.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace rorizar {
namespace {

// Built by hand rather than with the encoder, so a fault in the encoder cannot hide in the tests.
std::string Le64(std::uint64_t n) {
  std::string out;
  // Lowest byte first: 258 is 0x0102, so it comes out as 02 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  return out;
}

// Entry("a", "xy") takes 8 + 1 + 8 + 2 = 19 bytes.
std::string Entry(const std::string& key, const std::string& value) {
  return Le64(key.size()) + key + Le64(value.size()) + value;
}

// The same fill gives the same key and another fill a different one, which is all these tests
// need.
StoreKey KeyOf(unsigned char fill) {
  std::array<unsigned char, StoreKey::kSize> bytes;
  bytes.fill(fill);
  return StoreKey(bytes);
}

TEST(StoreMapEncoding, IsCountThenLengthPrefixedEntriesInKeyOrder) {
  // Files already on customers' disks depend on this exact layout.
  StoreMap map{{"b", ""}, {"a", "xy"}};
  // The map is written with "b" first, yet "a" must come first in the bytes. An empty map is just
  // its count of zero.
  EXPECT_EQ(EncodeStoreMap(map), Le64(2) + Entry("a", "xy") + Entry("b", ""));
  EXPECT_EQ(EncodeStoreMap({}), Le64(0));
}

TEST(StoreMapEncoding, RoundTripsAnyBytes) {
  // The rows include an empty key, NUL bytes inside key and value, and a value of one mebibyte;
  // the strings with NUL need explicit lengths.
  const StoreMap maps[] = {
      {},
      {{"", ""}},
      {{"userInfo", R"({"access_token":"t","user":{"region":{"tid":5,"name":"Пермь"}}})"},
       {"phoneToShow", "+ 7 (912) 345-67-89"}},
      {{std::string("k\0ey", 4), std::string("\0\xff\x01", 3)}, {"Город", "Пермь"}},
      {{"large", std::string(1 << 20, '\x7f')}},
  };
  for (const StoreMap& map : maps) {
    std::optional<StoreMap> decoded = DecodeStoreMap(EncodeStoreMap(map));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, map);
  }
}

// A map has exactly one encoding, so anything that differs from it is refused, even where its
// meaning could be guessed, as with swapped keys.
TEST(StoreMapEncoding, RefusesEveryNonCanonicalInput) {
  const std::string good = Le64(2) + Entry("a", "1") + Entry("b", "2");
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The huge lengths guard the bounds check against wrapping. After the count and the key length
  // the position is 16, and adding 2^64 - 1 to it gives 15, which would look like a place inside
  // the input.
  const Case cases[] = {
      {"empty input", ""},
      {"count cut short", Le64(0).substr(0, 7)},
      {"count larger than the entries", Le64(3) + Entry("a", "1") + Entry("b", "2")},
      {"count smaller than the entries", Le64(1) + Entry("a", "1") + Entry("b", "2")},
      {"huge count", Le64(~std::uint64_t{0}) + Entry("a", "1")},
      {"key length past the end", Le64(1) + Le64(100) + "a" + Le64(0)},
      {"huge key length", Le64(1) + Le64(~std::uint64_t{0}) + Le64(0)},
      {"value length past the end", Le64(1) + Le64(1) + "a" + Le64(5) + "abc"},
      {"value length missing", Le64(1) + Le64(1) + "a"},
      {"trailing byte", good + "x"},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"repeated key", Le64(2) + Entry("a", "1") + Entry("a", "2")},
      {"keys out of order", Le64(2) + Entry("b", "2") + Entry("a", "1")},
  };
  // Several rows are cut from or added to this input, so it must itself decode for their refusal
  // to mean anything.
  ASSERT_TRUE(DecodeStoreMap(good).has_value());
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeStoreMap(c.bytes).has_value()) << c.name;
  }
}

TEST(SealedStoreFile, OpensWhatWasSealedWithTheSameKeyOnly) {
  const StoreMap map{{"userInfo", "{\"access_token\":\"secret\"}"}, {"savedTime", ""}};
  const std::string sealed = SealStoreFile(map, KeyOf(1));
  auto opened = OpenSealedStoreFile(sealed, KeyOf(1));
  ASSERT_TRUE(std::holds_alternative<StoreMap>(opened));
  EXPECT_EQ(std::get<StoreMap>(opened), map);

  // The same bytes with another key must give an error and not a map of garbage.
  auto other = OpenSealedStoreFile(sealed, KeyOf(2));
  ASSERT_TRUE(std::holds_alternative<SealedFileError>(other));
  EXPECT_EQ(std::get<SealedFileError>(other), SealedFileError::AuthenticationFailed);
}

// Sealed a piece at a time, the file must still be what the library's one-call decryption
// opens, whichever way the plain bytes fall across the pieces and cipher blocks.
TEST(SealedStoreFile, SealedInPiecesOpensWithTheOneCallDecryption) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  const StoreKey key = KeyOf(6);
  // The entry count, key and lengths take 8 + 1 + 16 bytes before the value.
  const std::size_t sizes[] = {0, 1, 63, 64, 65, kPiece - 25, kPiece - 24, kPiece, 3 * kPiece + 17};
  // With 25 bytes in front, a value of kPiece - 25 makes the plain bytes fill one piece exactly,
  // and kPiece - 24 puts a single byte into the next. The last size gives three full pieces and 42
  // bytes more.
  for (const std::size_t size : sizes) {
    std::string value(size, '\0');
    // As 131 is odd, the longer values run through all 256 byte values.
    for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<char>(i * 131 + 7);
    const StoreMapView view{{"k", value}};
    std::string file;
    std::size_t largest = 0;
    const std::function<bool(std::string_view)> sink = [&](std::string_view piece) {
      // The largest piece is noted because the limit holds for whatever reaches the sink, header
      // and tag included.
      largest = std::max(largest, piece.size());
      file.append(piece);
      return true;
    };
    ASSERT_TRUE(SealStoreViewInPieces(view, key, sink)) << size;
    EXPECT_LE(largest, kPiece) << size;
    // Beyond header, nonce and tag come the count of 8, two lengths of 8 each, the one-byte key
    // and the value.
    ASSERT_EQ(file.size(), kSealedMinimumSize + 8 + 16 + 1 + size) << size;
    const auto* in = reinterpret_cast<const unsigned char*>(file.data());
    std::string plain(file.size() - kSealedMinimumSize, '\0');
    unsigned long long plainSize = 0;
    // The header goes in as additional data, so it is authenticated though not encrypted. The
    // ciphertext length includes the tag at its end, and 0 means that the tag matched.
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                  reinterpret_cast<unsigned char*>(plain.data()), &plainSize, nullptr,
                  in + kSealedHeaderSize + kSealedNonceSize,
                  file.size() - kSealedHeaderSize - kSealedNonceSize, in, kSealedHeaderSize,
                  in + kSealedHeaderSize, key.data()),
              0)
        << size;
    EXPECT_EQ(plain, Le64(1) + Entry("k", value)) << size;
  }
}

TEST(SealedStoreFile, SealingInPiecesStopsWhenTheSinkDoes) {
  const std::string value(std::size_t{1} << 20, 'v');
  int pieces = 0;
  // Accepts the first two pieces and refuses the third.
  const std::function<bool(std::string_view)> sink = [&](std::string_view) { return ++pieces < 3; };
  EXPECT_FALSE(SealStoreViewInPieces({{"k", value}}, KeyOf(7), sink));
  // A mebibyte in pieces of at most 64 KiB needs more than sixteen calls, so a count of three
  // shows that none followed the refusal.
  EXPECT_EQ(pieces, 3);
}

// Reusing a nonce with one key would let two files be compared to learn about their contents. The
// header stays the same, while the nonce and everything after it must differ even for an equal
// map.
TEST(SealedStoreFile, EverySealUsesAFreshNonce) {
  const StoreMap map{{"a", "b"}};
  const std::string first = SealStoreFile(map, KeyOf(3));
  const std::string second = SealStoreFile(map, KeyOf(3));
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first.substr(0, kSealedHeaderSize), second.substr(0, kSealedHeaderSize));
  EXPECT_NE(first.substr(kSealedHeaderSize, kSealedNonceSize),
            second.substr(kSealedHeaderSize, kSealedNonceSize));
  EXPECT_NE(first.substr(kSealedHeaderSize + kSealedNonceSize),
            second.substr(kSealedHeaderSize + kSealedNonceSize));
}

TEST(SealedStoreFile, SaysWhyAFileIsRefused) {
  const StoreKey key = KeyOf(4);
  const std::string sealed = SealStoreFile({{"a", "b"}}, key);
  // Flips one bit in a copy, so each row starts from the same good file.
  auto changed = [&](std::size_t at) {
    std::string copy = sealed;
    copy[at] = static_cast<char>(copy[at] ^ 0x20);
    return copy;
  };
  struct Case {
    const char* name;
    std::string file;
    SealedFileError error;
  };
  // The rows fix the order of the checks: length, magic, version, then the tag. The reserved byte
  // has no error of its own; it is caught because the header is authenticated along with the
  // ciphertext. The file of minimum size passes the length check and fails at the tag.
  const Case cases[] = {
      {"empty", "", SealedFileError::TooShort},
      {"one byte short of a minimal file", sealed.substr(0, kSealedMinimumSize - 1),
       SealedFileError::TooShort},
      {"header, nonce and tag only", sealed.substr(0, kSealedMinimumSize),
       SealedFileError::AuthenticationFailed},
      {"magic", changed(0), SealedFileError::NotAStoreFile},
      {"version", changed(4), SealedFileError::UnsupportedVersion},
      {"reserved header byte", changed(7), SealedFileError::AuthenticationFailed},
      {"nonce", changed(kSealedHeaderSize + 5), SealedFileError::AuthenticationFailed},
      {"ciphertext", changed(kSealedHeaderSize + kSealedNonceSize),
       SealedFileError::AuthenticationFailed},
      {"tag", changed(sealed.size() - 1), SealedFileError::AuthenticationFailed},
      {"cut by one byte", sealed.substr(0, sealed.size() - 1),
       SealedFileError::AuthenticationFailed},
      {"one byte appended", sealed + '\0', SealedFileError::AuthenticationFailed},
  };
  for (const Case& c : cases) {
    auto opened = OpenSealedStoreFile(c.file, key);
    ASSERT_TRUE(std::holds_alternative<SealedFileError>(opened)) << c.name;
    EXPECT_EQ(std::get<SealedFileError>(opened), c.error) << c.name;
  }
}

TEST(SealedStoreFile, AnAuthenticFileWhosePlaintextIsNoMapIsMalformed) {
  const StoreKey key = KeyOf(5);
  // The header does not depend on the map, so it can be taken from any sealed file.
  const std::string header = SealStoreFile({}, key).substr(0, kSealedHeaderSize);
  // Announces one entry with a key of 50 bytes, but only five follow. The encoder would not
  // produce this, so the bytes are encrypted here by hand.
  const std::string plain = Le64(1) + Le64(50) + "short";
  std::string file = header + std::string(kSealedNonceSize, '\x11');
  std::string cipher(plain.size() + kSealedTagSize, '\0');
  unsigned long long cipherSize = 0;
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  ASSERT_EQ(sodium_init() < 0, false);
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(cipher.data()), &cipherSize,
      reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(header.data()), header.size(), nullptr,
      reinterpret_cast<const unsigned char*>(file.data() + kSealedHeaderSize), key.data());
  // Appended only after the encryption, which reads the nonce straight from file's buffer.
  file += cipher;

  auto opened = OpenSealedStoreFile(file, key);
  ASSERT_TRUE(std::holds_alternative<SealedFileError>(opened));
  // Reaching this error means that the tag was accepted first and the decoder then refused the
  // plain bytes.
  EXPECT_EQ(std::get<SealedFileError>(opened), SealedFileError::Malformed);
}

}  // namespace
}  // namespace rorizar
