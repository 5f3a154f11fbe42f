/*
 * Makes random secrets and codes and digests secrets, all through libsodium, which
 * InitialiseSecrets must start before the other functions are used.
 */
#include "secrets.hpp"

#include <sodium.h>

#include <vector>

namespace rorizar::devserver {

bool InitialiseSecrets() {
  // A repeated call returns 1, which also counts as success.
  return sodium_init() >= 0;
}

std::string RandomSecret(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // One extra character for the terminating zero sodium_bin2hex writes: 32 bytes need 65, and 64
  // remain.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  sodium_memzero(raw.data(), raw.size());
  return hex;
}

int RandomCode() {
  // Code 0007 comes back as 7, so whoever shows it must add the zeros.
  return static_cast<int>(randombytes_uniform(10000));
}

Blob SecretDigest(std::string_view secret) {
  Blob digest(crypto_generichash_BYTES);
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr,
                     0);
  return digest;
}

}  // namespace rorizar::devserver
