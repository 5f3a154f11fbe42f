// Grouping every machine marker at all 18 zoom levels, on the point sets that
// bench/grouping/compare_supercluster.sh also hands to the point-clustering peer.
//
//   bench_grouping                              Google Benchmark runs of the built-in sets
//   bench_grouping --write_points=DIR           writes the sets as JSON ([[lon, lat], ...]) and
//   exits bench_grouping --time_points=FILE --runs=N  groups FILE's points N times (after one
//   unmeasured
//                                               run) and prints one JSON line of milliseconds

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gen_vodomats.hpp"
#include "machines/marker_grouping.hpp"

namespace rorizar::bench {
namespace {

// Machines around the ten cities, most within a few kilometres of a centre: what a network
// looks like on the map.
std::vector<GroupingPoint> CitiesSet(std::size_t count) {
  SplitMix64 random(20240611);
  std::vector<GroupingPoint> points(count);
  for (GroupingPoint& p : points) {
    const CityCentre& city = kCityCentres[random.Below(std::size(kCityCentres))];
    // A sum of uniforms: denser at the centre, thinning out to the suburbs.
    const double dx = (random.Unit() + random.Unit() + random.Unit() - 1.5) * 0.25;
    const double dy = (random.Unit() + random.Unit() + random.Unit() - 1.5) * 0.12;
    p.longitude = city.lon + dx;
    p.latitude = city.lat + dy;
  }
  return points;
}

// One city that fits inside one cell of the lowest zooms: every level from 3 to about 9 holds a
// few groups of thousands of machines each.
std::vector<GroupingPoint> DenseSet(std::size_t count) {
  SplitMix64 random(7);
  std::vector<GroupingPoint> points(count);
  for (GroupingPoint& p : points) {
    p.longitude = 56.2502 + (random.Unit() - 0.5) * 0.2;
    p.latitude = 58.0105 + (random.Unit() - 0.5) * 0.1;
  }
  return points;
}

// Spread evenly over the world between the polar circles: no level holds large groups, and the
// grid's cells are nearly all distinct.
std::vector<GroupingPoint> UniformSet(std::size_t count) {
  SplitMix64 random(99);
  std::vector<GroupingPoint> points(count);
  for (GroupingPoint& p : points) {
    p.longitude = (random.Unit() - 0.5) * 360.0;
    p.latitude = (random.Unit() - 0.5) * 132.0;
  }
  return points;
}

struct NamedSet {
  const char* name;
  std::vector<GroupingPoint> (*make)(std::size_t);
};
constexpr NamedSet kSets[] = {{"cities", CitiesSet}, {"dense", DenseSet}, {"uniform", UniformSet}};
constexpr std::size_t kSizes[] = {10000, 100000, 1000000};

void BM_GroupMarkers(benchmark::State& state, std::vector<GroupingPoint> (*make)(std::size_t)) {
  const std::vector<GroupingPoint> points = make(static_cast<std::size_t>(state.range(0)));
  std::size_t groups = 0;
  for (auto _ : state) {
    GroupingResult result = GroupMarkerPositions(points, kDefaultGroupingDistance);
    groups = result.groups.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RegisterBenchmarks() {
  for (const NamedSet& set : kSets) {
    auto* b = benchmark::RegisterBenchmark((std::string("GroupMarkers/") + set.name).c_str(),
                                           BM_GroupMarkers, set.make);
    for (std::size_t size : kSizes) b->Arg(static_cast<long>(size));
    b->Unit(benchmark::kMillisecond);
  }
}

int WritePoints(const std::string& dir) {
  for (const NamedSet& set : kSets) {
    for (std::size_t size : kSizes) {
      const std::string path = dir + "/" + set.name + "_" + std::to_string(size) + ".json";
      std::ofstream out(path);
      out << '[';
      char buffer[64];
      const std::vector<GroupingPoint> points = set.make(size);
      for (std::size_t i = 0; i < points.size(); ++i) {
        // 17 significant digits: the peer reads back the very same doubles.
        std::snprintf(buffer, sizeof buffer, "%s[%.17g,%.17g]", i == 0 ? "" : ",",
                      points[i].longitude, points[i].latitude);
        out << buffer;
      }
      out << "]\n";
      if (!out) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
      }
    }
  }
  return 0;
}

std::vector<GroupingPoint> ReadPoints(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '[' || c == ']' || c == ','; }, ' ');
  std::istringstream numbers(s);
  std::vector<GroupingPoint> points;
  GroupingPoint p;
  while (numbers >> p.longitude >> p.latitude) points.push_back(p);
  return points;
}

int TimePoints(const std::string& path, int runs) {
  const std::vector<GroupingPoint> points = ReadPoints(path);
  if (points.empty()) {
    std::cerr << "no points in " << path << "\n";
    return 1;
  }
  std::size_t groups = GroupMarkerPositions(points, kDefaultGroupingDistance).groups.size();
  std::cout << "{\"points\":" << points.size() << ",\"groups\":" << groups << ",\"ms\":[";
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    GroupingResult result = GroupMarkerPositions(points, kDefaultGroupingDistance);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(result);
    std::cout << (r == 0 ? "" : ",")
              << std::chrono::duration<double, std::milli>(end - start).count();
  }
  std::cout << "]}\n";
  return 0;
}

}  // namespace
}  // namespace rorizar::bench

int main(int argc, char** argv) {
  using namespace rorizar::bench;
  std::vector<char*> rest{argv[0]};
  std::string timePath;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--write_points=")) {
      return WritePoints(std::string(arg.substr(std::string_view("--write_points=").size())));
    }
    if (arg.starts_with("--time_points=")) {
      timePath = std::string(arg.substr(std::string_view("--time_points=").size()));
    } else if (arg.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(argv[i] + std::string_view("--runs=").size()));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!timePath.empty()) return TimePoints(timePath, runs);
  RegisterBenchmarks();
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
