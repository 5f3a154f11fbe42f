// Looking up 1,000 cached promotion pictures through the cache's index, and, as a peer, the
// plain walk through the entries in insertion order that the index replaces.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/picture_cache.hpp"

namespace rorizar {
namespace {

constexpr int kPictures = 1000;

std::vector<std::string> Addresses() {
  std::vector<std::string> urls;
  for (int i = 0; i < kPictures; ++i) {
    // Realistic addresses share a long prefix, which is the worst case for comparing them.
    urls.push_back("https://cdn.rorizar.test/uploads/promotions/2024/perm/banner-" +
                   std::to_string(100000 + i) + ".jpg");
  }
  return urls;
}

void CacheIndexLookUps(benchmark::State& state) {
  const auto urls = Addresses();
  PictureCache cache;
  auto picture = std::make_shared<const Picture>(2, 2);
  for (const auto& url : urls) cache.Append(url, picture);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& url : urls) found += cache.Find(url) != nullptr ? 1 : 0;
    if (found != urls.size()) state.SkipWithError("a picture was not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel("1000 look-ups per iteration");
}
BENCHMARK(CacheIndexLookUps);

void LinearWalkPeer(benchmark::State& state) {
  const auto urls = Addresses();
  std::vector<CachedImage> entries;
  auto picture = std::make_shared<const Picture>(2, 2);
  for (const auto& url : urls) entries.emplace_back(url, picture);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& url : urls) {
      for (const auto& entry : entries) {
        if (entry.imgUrl == url) {
          ++found;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel("1000 look-ups per iteration");
}
BENCHMARK(LinearWalkPeer);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
