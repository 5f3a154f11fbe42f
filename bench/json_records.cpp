// Decoding and writing a list of machines (the all-machines reply and the stored "allVodomats").
//
//   bench_json_records --write_vodomats=DIR   writes the generated lists as JSON files and exits
//   bench_json_records --vodomats_dir=DIR     measures on those files instead of generating them
//
// bench/compare_json_node.sh uses both to measure Node's JSON.parse on the very same files.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "backend/json.hpp"
#include "backend/records.hpp"
#include "bench/gen_vodomats.hpp"

namespace rorizar::bench {
namespace {

constexpr std::size_t kSizes[] = {10'000, 100'000};

std::string g_inputDir;

std::string FileName(std::size_t count) {
  return "vodomats_" + std::to_string(count) + ".json";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of `count` machines: generated, or read from the files the peer measures.
const std::string& Text(std::size_t count) {
  static std::map<std::size_t, std::string> texts;
  auto found = texts.find(count);
  if (found == texts.end()) {
    std::string text = g_inputDir.empty() ? ToJson(GenerateVodomats(count))
                                          : ReadFile(g_inputDir + "/" + FileName(count));
    found = texts.emplace(count, std::move(text)).first;
  }
  return found->second;
}

const Vodomats& Machines(std::size_t count) {
  static std::map<std::size_t, Vodomats> lists;
  auto found = lists.find(count);
  if (found == lists.end()) found = lists.emplace(count, FromJson<Vodomats>(Text(count))).first;
  return found->second;
}

// Decoding alone. The client decodes a list in a job of its own and lets the list it replaces go
// elsewhere, when its last holder does; so the list decoded here is let go with the clock stopped,
// and FreeVodomats shows what that costs.
void DecodeVodomats(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string& text = Text(count);
  for (auto _ : state) {
    Vodomats machines = FromJson<Vodomats>(text);
    benchmark::DoNotOptimize(machines.vodomats.data());
    if (machines.vodomats.size() != count) state.SkipWithError("wrong machine count");
    state.PauseTiming();
    Vodomats().vodomats.swap(machines.vodomats);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(DecodeVodomats)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Letting a decoded list go: every machine's strings and the list itself.
void FreeVodomats(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string& text = Text(count);
  for (auto _ : state) {
    state.PauseTiming();
    Vodomats machines = FromJson<Vodomats>(text);
    state.ResumeTiming();
    Vodomats().vodomats.swap(machines.vodomats);
    benchmark::DoNotOptimize(machines.vodomats.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FreeVodomats)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The reference reader alone (simdjson's DOM parser, then the records filled from its tree): what
// FromJson did before it read in one pass, and still does for any text the fast reader refuses.
// Its list is let go with the clock running.
void DecodeVodomatsReference(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string& text = Text(count);
  for (auto _ : state) {
    Vodomats machines;
    const json_detail::Document document(text);
    json_detail::ReadRecord(document.Root(), machines, json_detail::JsonPath{});
    benchmark::DoNotOptimize(machines.vodomats.data());
    if (machines.vodomats.size() != count) state.SkipWithError("wrong machine count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeVodomatsReference)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void WriteVodomats(benchmark::State& state) {
  const Vodomats& machines = Machines(static_cast<std::size_t>(state.range(0)));
  std::size_t written = 0;
  for (auto _ : state) {
    std::string text = ToJson(machines);
    written = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
  state.counters["bytes"] = static_cast<double>(written);
}
BENCHMARK(WriteVodomats)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The parser alone, to show how much of decoding is filling the records.
void ParseOnlyVodomats(benchmark::State& state) {
  const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const json_detail::Document document(text);
    benchmark::DoNotOptimize(document.Root());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseOnlyVodomats)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int WriteFiles(const std::string& dir) {
  for (std::size_t count : kSizes) {
    const std::string path = dir + "/" + FileName(count);
    std::ofstream out(path, std::ios::binary);
    const std::string text = ToJson(GenerateVodomats(count));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 2;
    }
    std::printf("%s %zu bytes\n", path.c_str(), text.size());
  }
  return 0;
}

}  // namespace
}  // namespace rorizar::bench

int main(int argc, char** argv) {
  using rorizar::bench::g_inputDir;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--write_vodomats=")) {
      return rorizar::bench::WriteFiles(std::string(arg.substr(arg.find('=') + 1)));
    }
    if (arg.starts_with("--vodomats_dir=")) {
      g_inputDir = std::string(arg.substr(arg.find('=') + 1));
      continue;
    }
    rest.push_back(argv[i]);
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
