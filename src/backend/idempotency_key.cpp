#include "backend/idempotency_key.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace rorizar {

namespace {

void StartRandomSource() {
  // Once per process, before the first key: the library picks its generator and checks that the
  // system's entropy source works. It is safe to call from any thread, any number of times.
  static const bool started = sodium_init() >= 0;
  if (!started) throw std::runtime_error("the random source cannot start; no Idempotency-Key");
}

}  // namespace

std::string NewIdempotencyKey() {
  StartRandomSource();
  // A key only has to be unguessable and never repeat. The library's generator is seeded from
  // the system once and then costs well under a microsecond, where asking the hardware entropy
  // source for every key made each POST cost tens of microseconds.
  std::array<std::uint8_t, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant

  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) key.push_back('-');
    key.push_back(kHex[bytes[i] >> 4]);
    key.push_back(kHex[bytes[i] & 0x0f]);
  }
  return key;
}

}  // namespace rorizar
