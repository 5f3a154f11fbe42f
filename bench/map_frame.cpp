// What a frame of the map view costs while the customer pans it with 100,000 machine markers
// loaded: the map moves a few whole pixels, the display list is built (tiles, the markers the
// index finds, the controls above the map) and the screen is drawn as the desktop draws it 30
// times a second while a finger drags: where it changed, with the map's pixels still in view
// moved rather than drawn again.
//
// Three marker sets: a national network grouped as the addresses screen leaves it (machine
// markers shown only from close zooms, one group marker per occupied 30-pixel cell of each
// level), the dense case of all machines in one city, grouped, and the network ungrouped (every
// marker at every zoom). Each is drawn at the window's usual size (1 device pixel per layout unit)
// and at the headless size (2), over the largest city at zooms 11, 13 and 16.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "machines/marker_group.hpp"
#include "machines/marker_grouping.hpp"
#include "machines/marker_picture.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/map_view_tiles.hpp"
#include "platform/ui/scene.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar {
namespace {

constexpr int kMarkers = 100000;

// Tiles at hand at once, each a picture of its own, as a warm memory cache serves them.
class WarmTiles final : public MapTileSource {
 public:
  std::shared_ptr<const Picture> Tile(int zoom, int x, int y) override {
    auto& slot = tiles_[{zoom, x, y}];
    if (!slot) {
      auto p = std::make_shared<Picture>(256, 256);
      const std::uint32_t base =
          0xFFE0DCD0u ^ static_cast<std::uint32_t>((x * 7 + y * 13) & 0x0F0F);
      for (int py = 0; py < 256; ++py) {
        for (int px = 0; px < 256; ++px) {
          const bool street = px % 64 < 3 || py % 64 < 3;
          p->SetPixel(px, py, street ? 0xFFFFFFFFu : base);
        }
      }
      slot = std::move(p);
    }
    return slot;
  }
  const std::string& Attribution() const override { return attribution_; }

 private:
  std::map<std::tuple<int, int, int>, std::shared_ptr<const Picture>> tiles_;
  std::string attribution_ = "Map tiles: Rorizar development server";
};

struct MapScene {
  fakes::FakePlatform fake;
  std::unique_ptr<Scene> scene;
  MapView* map = nullptr;
  std::vector<std::shared_ptr<MapMarker>> keep;
};

enum class MarkerSet { Network, OneCity, NetworkUngrouped };

// A national network: 100,000 machines in 400 cities over some 2,000 × 2,000 km, city sizes
// falling off as 1/rank, the largest (some 15,000 machines) around the map's centre.
// Or the dense case: all 100,000 around that one centre, within about 60 km.
std::vector<std::pair<double, double>> Machines(MarkerSet set) {
  std::mt19937 rng(16);
  std::vector<std::pair<double, double>> out;
  out.reserve(kMarkers);
  if (set == MarkerSet::OneCity) {
    std::normal_distribution<double> spread(0.0, 0.18);
    for (int i = 0; i < kMarkers; ++i)
      out.emplace_back(37.62 + spread(rng) * 1.8, 55.75 + spread(rng));
    return out;
  }
  constexpr int kCities = 400;
  double harmonic = 0;
  for (int k = 1; k <= kCities; ++k) harmonic += 1.0 / k;
  std::uniform_real_distribution<double> lon(28, 60);
  std::uniform_real_distribution<double> lat(44, 62);
  for (int k = 1; k <= kCities && static_cast<int>(out.size()) < kMarkers; ++k) {
    const double cLon = k == 1 ? 37.62 : lon(rng);
    const double cLat = k == 1 ? 55.75 : lat(rng);
    const int n = k == kCities ? kMarkers - static_cast<int>(out.size())
                               : static_cast<int>(kMarkers / harmonic / k);
    std::normal_distribution<double> spread(0.0, k == 1 ? 0.12 : 0.05);
    for (int i = 0; i < n && static_cast<int>(out.size()) < kMarkers; ++i) {
      out.emplace_back(cLon + spread(rng) * 1.8, cLat + spread(rng));
    }
  }
  return out;
}

// Markers at the size the addresses screen gives them: the longer side of the image as wide as
// the room the grouping distance leaves.
void FitToGrouping(MapMarker& marker) {
  const Vec2 size = marker.ImageSize();
  const float side = std::max(size.x, size.y) / marker.scale();
  marker.SetScale(MarkerFootprint(kDefaultGroupingDistance) / side);
}

// Group markers as per-level grouping leaves them: at each level one marker per occupied cell of
// 30 pixels, shown at that level only; machine markers shown from the level above the last one
// at which their cell held another machine.
// Each group shows its count, drawn once per distinct count into the group image at the size the
// map draws it, as the addresses screen does.
void AddGrouped(MapScene& s, const std::vector<std::pair<double, double>>& machines,
                const Texture& groupImage, const Texture& digits) {
  std::vector<int> shownFrom(machines.size(), 1);
  std::map<std::size_t, std::shared_ptr<Texture>> pictures;
  const auto side = static_cast<int>(
      std::lround(MarkerFootprint(kDefaultGroupingDistance) * MapView::kPixelsPerUnit));
  for (int z = 20; z >= 3; --z) {
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> cells;
    for (std::size_t i = 0; i < machines.size(); ++i) {
      const TileCoordinates t = ProjectToTile(machines[i].first, machines[i].second, z);
      cells[{static_cast<std::int64_t>(t.x * 256 / 30), static_cast<std::int64_t>(t.y * 256 / 30)}]
          .push_back(i);
    }
    for (const auto& [cell, members] : cells) {
      if (members.size() < 2) continue;
      double lon = 0, lat = 0;
      for (std::size_t i : members) {
        lon += machines[i].first;
        lat += machines[i].second;
        if (shownFrom[i] == 1) shownFrom[i] = z + 1;
      }
      auto& picture = pictures[members.size()];
      if (!picture)
        picture = ShrunkTexture(CountDrawnOn(groupImage, members.size(), digits, 0.5f), side);
      auto g = s.map->markers().Create(lon / members.size(), lat / members.size(), picture);
      g->SetAlign(MarkerAlign::Center);
      FitToGrouping(*g);
      g->SetZoomRange({static_cast<float>(z), static_cast<float>(z), 1, 20});
    }
  }
  for (std::size_t i = 0; i < machines.size(); ++i) {
    auto m = s.map->markers().Create(machines[i].first, machines[i].second);
    m->SetAlign(MarkerAlign::Center);
    FitToGrouping(*m);
    m->SetZoomMin(static_cast<float>(shownFrom[i]));
  }
}

std::unique_ptr<MapScene> Build(MarkerSet set) {
  auto s = std::make_unique<MapScene>();
  s->scene = std::make_unique<Scene>(s->fake.platform());
  auto root = std::make_unique<View>("AddressesScreen");
  root->SetSize({390, 844});
  root->AddComponent<Canvas>();
  root->AddComponent<Image>().color = Color::Rgba(244, 247, 250);
  View& title = root->AddChild("Title");
  title.SetLocalPosition({24, 760});
  title.SetSize({342, 48});
  title.AddComponent<Label>().text = "Адреса";
  View& panel = root->AddChild("Map");
  panel.SetLocalPosition({0, 110});
  panel.SetSize({390, 620});
  s->map = &panel.AddComponent<MapView>();
  for (int i = 0; i < 3; ++i) {
    View& b = root->AddChild("Control" + std::to_string(i));
    b.SetLocalPosition({330, 560.0f - 56 * i});
    b.SetSize({44, 44});
    auto& image = b.AddComponent<Image>();
    image.color = Color::Rgba(255, 255, 255);
    image.cornerRadius = 22;
    b.AddComponent<Button>();
  }
  s->scene->AddRoot(std::move(root), Scene::RootKind::Screen);
  s->scene->Start();
  s->map->SetZoom(13);
  s->map->SetCenter(55.75, 37.62);
  const auto machines = Machines(set);
  if (set != MarkerSet::NetworkUngrouped) {
    // A green disc on a see-through square, as the group marker's picture is.
    auto group = Texture::Create(96, 96);
    std::vector<std::uint32_t> px(96 * 96, 0);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        if ((x - 48) * (x - 48) + (y - 48) * (y - 48) < 44 * 44) px[y * 96 + x] = 0xFF29D124u;
      }
    }
    group->SetPixels32(px);
    group->Apply();
    // A digit sheet of the client's size (five columns, two rows), each digit a white pattern of
    // its own with soft edges.
    auto digits = Texture::Create(120, 64);
    std::vector<std::uint32_t> ink(120 * 64, 0);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 120; ++x) {
        const int digit = x / 24 + (y < 32 ? 5 : 0);
        const int cx = x % 24, cy = y % 32;
        if (cx < 4 || cx > 19 || cy < 4 || cy > 27) continue;
        const int v = (cx * 7 + cy * 3 + digit * 5) % 11;
        if (v < 4) ink[y * 120 + x] = v == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu;
      }
    }
    digits->SetPixels32(std::move(ink));
    digits->Apply();
    AddGrouped(*s, machines, *group, *digits);
  } else {
    for (const auto& [lon, lat] : machines) {
      auto m = s->map->markers().Create(lon, lat);
      m->SetAlign(MarkerAlign::Center);
      FitToGrouping(*m);
    }
  }
  return s;
}

// One frame's move of a dragging finger: some 4 units across and 1.5 down (or back), in whole
// device pixels, as a pointer moves.
Vec2 PointerStep(float dx, float scale) {
  const float dy = 1.5f * (dx > 0 ? 1 : -1);
  return Vec2{std::round(dx * scale) / scale, std::round(dy * scale) / scale};
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_MapPanFrame(benchmark::State& state) {
  const auto set = static_cast<MarkerSet>(state.range(0));
  const float scale = static_cast<float>(state.range(1));
  const int zoom = static_cast<int>(state.range(2));
  // One scene at a time: the scene of the previous marker set goes before the next is made.
  static std::unique_ptr<MapScene> s;
  static MarkerSet built = MarkerSet::Network;
  if (!s || built != set) {
    s.reset();
    s = Build(set);
    built = set;
  }
  s->map->SetZoom(zoom);
  s->map->SetCenter(55.75, 37.62);
  WarmTiles tiles;
  SceneRenderer renderer(scale);
  UiState ui;
  ui.mapTiles = &tiles;
  // Warm: the path there and back drawn once, as frames before a pan would have, ending where
  // the timed frames start, so that the first of them is a pan too and not a jump.
  for (int i = 0; i < 240; ++i) {
    const float dx = i < 120 ? 4.0f : -4.0f;
    s->map->Pan(PointerStep(dx, scale));
    renderer.Render(*s->scene, ui);
  }
  std::vector<MapView::DrawnMarker> drawn;
  std::vector<double> frames;
  const std::uint64_t drawnBefore = renderer.FramesDrawn();
  const std::uint64_t scrolledBefore = renderer.FramesScrolled();
  // A frame's own work, apart from the time others' work on a loaded machine takes from it: the
  // thread's CPU time, and the pictures the frame had to convert before drawing them.
  double maxCpu = 0;
  std::uint64_t maxMade = 0;
  int frame = 0;
  for (auto _ : state) {
    const std::uint64_t made = renderer.SurfacesMade();
    const double cpuStart = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    // Back and forth along one path, so that every frame draws a moved map.
    const float dx = (frame++ / 120) % 2 == 0 ? 4.0f : -4.0f;
    s->map->Pan(PointerStep(dx, scale));
    benchmark::DoNotOptimize(renderer.Render(*s->scene, ui));
    frames.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    maxCpu = std::max(maxCpu, ThreadCpuMs() - cpuStart);
    maxMade = std::max(maxMade, renderer.SurfacesMade() - made);
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["frame_min_ms"] = frames.front();
    state.counters["frame_median_ms"] = frames[frames.size() / 2];
    state.counters["frame_max_ms"] = frames.back();
    state.counters["frame_max_cpu_ms"] = maxCpu;
    state.counters["surfaces_made_max"] = static_cast<double>(maxMade);
    // How many of the frames moved the map's pixels rather than drawing them all.
    state.counters["frames_moved_share"] =
        static_cast<double>(renderer.FramesScrolled() - scrolledBefore) /
        static_cast<double>(std::max<std::uint64_t>(1, renderer.FramesDrawn() - drawnBefore));
  }
  s->map->VisibleMarkers(drawn);
  state.counters["markers_drawn"] = static_cast<double>(drawn.size());
  state.counters["markers_loaded"] = static_cast<double>(s->map->markers().Count());
  // What the markers' pictures hold, each distinct picture counted once.
  std::set<const Picture*> pictures;
  double pictureBytes = 0;
  for (const auto& m : s->map->markers().items()) {
    if (!m->texture()) continue;
    const Picture* p = m->texture()->picture().get();
    if (pictures.insert(p).second) pictureBytes += 4.0 * p->Width() * p->Height();
  }
  state.counters["marker_pictures"] = static_cast<double>(pictures.size());
  state.counters["marker_picture_kib"] = pictureBytes / 1024;
  const char* names[] = {"network, grouped", "one city, grouped", "network, ungrouped"};
  state.SetLabel(std::string(names[static_cast<int>(set)]) + ", scale " +
                 std::to_string(static_cast<int>(scale)) + ", zoom " + std::to_string(zoom));
}

// The same pan without drawing: what the display list (tiles, the index's markers, the controls)
// costs of the frame.
void BM_MapPanDisplayList(benchmark::State& state) {
  static std::unique_ptr<MapScene> s = Build(MarkerSet::Network);
  s->map->SetZoom(static_cast<int>(state.range(0)));
  s->map->SetCenter(55.75, 37.62);
  WarmTiles tiles;
  UiState ui;
  ui.mapTiles = &tiles;
  std::vector<DrawOp> ops;
  int frame = 0;
  for (auto _ : state) {
    const float dx = (frame++ / 120) % 2 == 0 ? 4.0f : -4.0f;
    s->map->Pan({dx, 1.5f * (dx > 0 ? 1 : -1)});
    BuildDisplayList(*s->scene, ui, 1, ops);
    benchmark::DoNotOptimize(ops.data());
  }
  state.counters["steps"] = static_cast<double>(ops.size());
}
BENCHMARK(BM_MapPanDisplayList)->Arg(11)->Arg(13)->Arg(16)->Unit(benchmark::kMicrosecond);

// The first frame at a zoom after every marker changed (as after placing and grouping them): the
// index builds that level's grid once, then panning costs what the frames above show.
void BM_MapFirstLookAtALevel(benchmark::State& state) {
  static std::unique_ptr<MapScene> s = Build(MarkerSet::Network);
  s->map->SetZoom(static_cast<int>(state.range(0)));
  s->map->SetCenter(55.75, 37.62);
  std::vector<MapView::DrawnMarker> drawn;
  float scale = 0.8f;
  for (auto _ : state) {
    state.PauseTiming();
    scale = scale == 0.8f ? 0.81f : 0.8f;
    for (const auto& m : s->map->markers().items()) m->SetScale(scale);
    state.ResumeTiming();
    s->map->VisibleMarkers(drawn);
    benchmark::DoNotOptimize(drawn.data());
  }
  state.counters["markers_drawn"] = static_cast<double>(drawn.size());
}
BENCHMARK(BM_MapFirstLookAtALevel)->Arg(11)->Arg(16)->Unit(benchmark::kMillisecond);

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

BENCHMARK(BM_MapPanFrame)
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {11, 13, 16}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
