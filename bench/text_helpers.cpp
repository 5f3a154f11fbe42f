// Costs of the text helpers on the paths that run for every reply: masking a logged reply body
// (the all-machines list is the largest) and printing numbers. Peers in the same run: a regular
// expression doing the same masking, and printf's shortest-ish float form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/number_text.hpp"
#include "platform/secret_mask.hpp"

namespace {

// A machine list of about `machines` entries, with a session token at the front as in a reply
// that carries both.
std::string MachineList(int machines) {
  std::string body =
      R"({"access_token":"eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbg.c2lnbmF0dXJl","vodomats":[)";
  for (int i = 0; i < machines; ++i) {
    if (i > 0) body += ',';
    body +=
        R"({"id":")" + std::to_string(i) + R"(","externalNumber":)" + std::to_string(1000 + i) +
        R"(,"address":"ул. Ленина, д. )" + std::to_string(i % 200) +
        R"(","map_lat":58.0105,"map_lng":56.2502,"waterCost":3.5,"region":{"tid":5,"name":"Пермь"}})";
  }
  body += "]}";
  return body;
}

void BM_MaskSecrets(benchmark::State& state) {
  const std::string body = MachineList(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rorizar::MaskSecrets(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_MaskSecrets)->Arg(10)->Arg(1000)->Arg(5000);

void BM_RegexMaskPeer(benchmark::State& state) {
  const std::string body = MachineList(static_cast<int>(state.range(0)));
  const std::regex value(R"re(("access_token"\s*:\s*")((?:[^"\\]|\\.)*)")re");
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_replace(body, value, "$1***\""));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_RegexMaskPeer)->Arg(10)->Arg(1000);

void BM_FloatText(benchmark::State& state) {
  float v = 0.1f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rorizar::FloatText(v));
    v += 1.37f;
  }
}
BENCHMARK(BM_FloatText);

void BM_SnprintfPeer(benchmark::State& state) {
  float v = 0.1f;
  char buffer[32];
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    benchmark::DoNotOptimize(std::string(buffer));
    v += 1.37f;
  }
}
BENCHMARK(BM_SnprintfPeer);

void BM_FixedText(benchmark::State& state) {
  float v = 0.1f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rorizar::FixedText(v, 2));
    v += 1.37f;
  }
}
BENCHMARK(BM_FixedText);

void BM_ParseFloat(benchmark::State& state) {
  const std::string text = " 35.75 ";
  for (auto _ : state) benchmark::DoNotOptimize(rorizar::ParseFloat(text));
}
BENCHMARK(BM_ParseFloat);

}  // namespace

BENCHMARK_MAIN();
