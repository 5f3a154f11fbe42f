#pragma once

#include <cstddef>
#include <cstdint>

namespace rorizar {

// Fills `bytes` from the platform's cryptographic generator; throws std::runtime_error when there
// is none to be had, so that nothing goes out with predictable bytes. Safe from any thread.
void FillRandomBytes(std::uint8_t* bytes, std::size_t count);

}  // namespace rorizar
