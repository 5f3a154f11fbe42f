// Measuring hooks the page's benchmarks call (bench/browser): pure functions of their input,
// harmless in any build.
#include <emscripten.h>

#include <cstdlib>
#include <string_view>

#include "backend/json.hpp"
#include "backend/records.hpp"

extern "C" {

// Decodes a machine list reply (`text`, not taken over) as the client does; the machines read,
// or -1 when the text does not decode.
EMSCRIPTEN_KEEPALIVE int rorizar_bench_decode_machines(const char* text, int length) {
  try {
    const auto machines = rorizar::FromJson<rorizar::Vodomats>(
        std::string_view(text, static_cast<std::size_t>(length)));
    return static_cast<int>(machines.vodomats.size());
  } catch (...) {
    return -1;
  }
}
}
