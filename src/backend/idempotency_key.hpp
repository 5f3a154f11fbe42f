#pragma once

#include <string>

namespace rorizar {

// A fresh Idempotency-Key: a random version-4 UUID in its usual text form. A POST keeps the
// same key for all its resends, so a service that already carried out the first attempt (whose
// reply was lost) can answer the repeat with that first result instead of doing it twice.
std::string NewIdempotencyKey();

}  // namespace rorizar
