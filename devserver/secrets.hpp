#pragma once

#include <string>
#include <string_view>

#include "sqlite.hpp"

namespace rorizar::devserver {

// Starts libsodium; false when the system cannot provide random numbers.
bool InitialiseSecrets();

// A fresh random secret of `bytes` random bytes, as lower-case hexadecimal text.
std::string RandomSecret(std::size_t bytes);

// A uniformly random four-digit code, 0000 to 9999.
int RandomCode();

// What is stored in place of a token or a form address: an unkeyed BLAKE2b digest. The secret
// has 256 random bits, so a plain digest is enough to make a copied database useless for signing
// in.
Blob SecretDigest(std::string_view secret);

}  // namespace rorizar::devserver
