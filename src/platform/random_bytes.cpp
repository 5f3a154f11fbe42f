#include "platform/random_bytes.hpp"

#include <stdexcept>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#else
#include <sodium.h>
#endif

namespace rorizar {

#if defined(__EMSCRIPTEN__)

// The browser's generator (crypto.getRandomValues, behind getentropy) is already a fast,
// seeded user-space generator; it hands out at most 256 bytes a call.
void FillRandomBytes(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t chunk = count < 256 ? count : 256;
    if (::getentropy(bytes, chunk) != 0) throw std::runtime_error("no random source");
    bytes += chunk;
    count -= chunk;
  }
}

#else

namespace {

void StartRandomSource() {
  // Once per process, before the first bytes: the library picks its generator and checks that the
  // system's entropy source works. It is safe to call from any thread, any number of times.
  static const bool started = sodium_init() >= 0;
  if (!started) throw std::runtime_error("the random source cannot start");
}

}  // namespace

// The library's generator is seeded from the system once and then costs well under a microsecond,
// where asking the system's entropy source for every few bytes costs tens of microseconds.
void FillRandomBytes(std::uint8_t* bytes, std::size_t count) {
  StartRandomSource();
  randombytes_buf(bytes, count);
}

#endif

}  // namespace rorizar
