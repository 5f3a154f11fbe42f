/*
 * Builds a random UUID as text: sixteen random bytes, two of them partly overwritten with fixed
 * bits, written as lowercase hex with hyphens.
 */
#include "backend/idempotency_key.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/random_bytes.hpp"

namespace rorizar {

std::string NewIdempotencyKey() {
  // A key only has to be unguessable and never repeat.
  std::array<std::uint8_t, 16> bytes{};
  try {
    FillRandomBytes(bytes.data(), bytes.size());
  } catch (const std::runtime_error&) {
    throw std::runtime_error("the random source cannot start; no Idempotency-Key");
  }
  // The low four bits stay random: 0xff becomes 0x4f here, and 0xff in byte 8 becomes 0xbf.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant

  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Groups the digits 8-4-4-4-12: 32 digits and 4 hyphens fill the 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) key.push_back('-');
    key.push_back(kHex[bytes[i] >> 4]);
    key.push_back(kHex[bytes[i] & 0x0f]);
  }
  return key;
}

}  // namespace rorizar
