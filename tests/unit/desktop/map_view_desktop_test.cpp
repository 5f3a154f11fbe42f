/*
 * Exercises the map from the fetching of tiles to the pixels on the screen. The first cases drive
 * MapTiles alone against a fake HTTP service: a frame asks for tiles, EndFrame sends requests, and
 * replies delivered between frames show in the next one. The disk cache, the address templates and
 * the location permission are checked by themselves. The last cases put a MapView on a screen and
 * look at its display list, its answer to pointer input, and its drawn pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/command_line.hpp"
#include "platform/desktop/desktop_location.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/map_tile_disk_cache.hpp"
#include "platform/ui/map_tiles.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/map_view_drawing.hpp"
#include "tests/fakes/fake_http.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/fakes/fake_pictures.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

namespace fs = std::filesystem;
using desktop_test::OneScreen;
using desktop_test::WithFiles;
using fakes::ClientHarness;
using fakes::FakeHttp;
using fakes::FakePictures;

// The fake services read z, x and y back out of a request with sscanf patterns that spell out this
// same address, so template and patterns must change together.
constexpr const char* kTemplate = "http://127.0.0.1:9/tiles/{z}/{x}/{y}.png";

// A tile whose colour tells its address apart from its neighbours'.
std::uint32_t ColourOf(int z, int x, int y) {
  // For tile 12/2471/1280 the sum is 444 + 27181 + 3840 = 31465, which gives 0xFF007AE9. A step in
  // x adds 11 and a step in y adds 3, so adjoining tiles differ; farther off a colour can repeat,
  // as three steps in x equal eleven in y.
  return 0xFF000000u | (static_cast<std::uint32_t>(z * 37 + x * 11 + y * 3) & 0xFFFFFFu);
}

std::size_t LinesWith(const fakes::FakeLog& log, std::string_view fragment) {
  std::size_t n = 0;
  for (const auto& [level, line] : log.Lines()) n += line.find(fragment) != std::string::npos;
  return n;
}

std::string Url(int z, int x, int y) {
  return MapTiles::AddressOf(kTemplate, z, x, y);
}

// A cache folder for one test. Process id and counter keep tests that run side by side, or one
// after another in the same process, out of each other's files. It is cleared before and after
// use; creating it is left to the cache.
class Folder {
 public:
  Folder()
      : path_(::testing::TempDir() + "/map-tiles-" + std::to_string(::getpid()) + "-" +
              std::to_string(counter_++)) {
    fs::remove_all(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

// Holds the fakes that tile sources refer to. Sources are made inside the tests and so go before
// these members do, which matters because a source cancels its open requests in `http` as it goes.
// Two sources made in one test share `folder`, as two runs of the client would.
class MapTilesTest : public ::testing::Test {
 protected:
  MapTilesTest() {
    http.SetHandler([this](const HttpRequest& r) {
      if (fail) return FakeHttp::Status(503);
      int z = 0, x = 0, y = 0;
      std::sscanf(r.url.c_str(), "http://127.0.0.1:9/tiles/%d/%d/%d.png", &z, &x, &y);
      return FakeHttp::Ok(FakePictures::Bytes(256, 256, ColourOf(z, x, y)));
    });
  }
  // The default 24 MiB of memory hold 96 tiles of 256 × 256 × 4 bytes, more than the tests that
  // keep the defaults ask for, so eviction plays no part in them.
  std::unique_ptr<MapTiles> Make(std::uint64_t diskBytes = 64ull << 20,
                                 std::size_t memoryBytes = std::size_t{24} << 20) {
    MapTileSettings s;
    s.addressTemplate = kTemplate;
    s.attribution = "tiles";
    s.cacheFolder = folder.Path();
    s.diskLimitBytes = diskBytes;
    s.memoryBytes = memoryBytes;
    return std::make_unique<MapTiles>(s, http, pictures, log);
  }
  // One frame that draws these tiles: asks for each, then lets the source fetch.
  static int Draw(MapTiles& tiles, const std::vector<TileKey>& keys) {
    // Counts the tiles at hand when asked. EndFrame must follow the questions, because it decides
    // from them what to fetch and what to cancel. What it sends can show in a later Draw, once the
    // replies are delivered.
    int shown = 0;
    for (const TileKey& k : keys) shown += tiles.Tile(k.zoom, k.x, k.y) != nullptr;
    tiles.EndFrame();
    return shown;
  }

  Folder folder;
  FakePictures pictures;
  FakeHttp http;
  fakes::FakeLog log;
  bool fail = false;
};

TEST_F(MapTilesTest, TilesAreFetchedWithTheClientsNameAFewAtATimeAndThenShown) {
  auto tiles = Make();
  std::vector<TileKey> keys;
  for (int x = 0; x < 6; ++x) keys.push_back({12, 2470 + x, 1280});
  http.HoldAll(true);
  EXPECT_EQ(Draw(*tiles, keys), 0) << "nothing is at hand yet";
  EXPECT_EQ(http.SentCount(), 4u) << "at most four in flight";
  EXPECT_EQ(FakeHttp::Header(http.Last(), "User-Agent"), "Rorizar/1.0 (desktop client)");
  EXPECT_EQ(http.Sent()[0].request.url, Url(12, 2470, 1280));
  EXPECT_FALSE(http.Sent()[0].request.decodePicture) << "the bytes are kept for the disk";
  Draw(*tiles, keys);
  EXPECT_EQ(http.SentCount(), 4u) << "a tile in flight is not asked for twice";
  http.HoldAll(false);
  http.ReleaseAll();
  http.DeliverCompletions();
  // Shows the four tiles that came in, while its EndFrame uses the freed places for the remaining
  // two. The next Draw has all six, at one request a tile.
  EXPECT_EQ(Draw(*tiles, keys), 4);
  http.DeliverCompletions();
  EXPECT_EQ(Draw(*tiles, keys), 6);
  auto picture = tiles->Tile(12, 2471, 1280);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPixel(5, 5), ColourOf(12, 2471, 1280));
  EXPECT_EQ(http.SentCount(), 6u);
}

// A tile service that answers with pictures of another size must not fill memory: such a tile
// fails like any broken tile, and what is kept stays within its budget in bytes.
TEST_F(MapTilesTest, TilesOfAnotherSizeAreRefusedAndMemoryIsBoundedInBytes) {
  struct Case {
    int width, height;
    const char* logged;  // nullptr: the tiles are kept
  };
  // Larger than a tile: refused from the header, before a pixel is decoded.
  const Case cases[] = {{256, 256, nullptr},
                        {4096, 4096, "too large"},
                        {512, 256, "too large"},
                        {128, 128, "not 256 x 256"},
                        {256, 255, "not 256 x 256"}};
  // The cases share their tile keys and the folder. The disk limit of 0 keeps the good tiles of
  // the first case from being read back in the later ones, which expect nothing in memory.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    http.SetHandler([&c](const HttpRequest&) {
      return FakeHttp::Ok(FakePictures::Bytes(c.width, c.height, 0xff336699u));
    });
    log.Clear();
    // Room for ten tiles of 256 x 256.
    auto tiles = Make(0, std::size_t{10} * 256 * 256 * 4);
    std::vector<TileKey> keys;
    for (int x = 0; x < 30; ++x) keys.push_back({9, x, 7});
    for (int frame = 0; frame < 12; ++frame) {
      Draw(*tiles, keys);
      http.DeliverCompletions();
    }
    // The upper bound alone would also pass for a source that keeps nothing, so the good case must
    // hold exactly ten: 10 × 262144 = 2621440 bytes.
    EXPECT_LE(tiles->MemoryBytes(), std::size_t{10} * 256 * 256 * 4);
    EXPECT_EQ(tiles->InMemory(), c.logged == nullptr ? 10u : 0u);
    if (c.logged != nullptr) {
      EXPECT_EQ(LinesWith(log, c.logged), 1u);
    }
  }
}

TEST_F(MapTilesTest, RequestsForTilesThatScrolledAwayAreCancelled) {
  auto tiles = Make();
  http.HoldAll(true);
  std::vector<TileKey> first;
  for (int x = 0; x < 8; ++x) first.push_back({12, x, 0});
  Draw(*tiles, first);
  ASSERT_EQ(http.SentCount(), 4u);
  ASSERT_EQ(http.HeldCount(), 4u);
  // The customer pans on before any reply: the first view's requests stop, and its other four
  // tiles are never asked for.
  const std::vector<TileKey> second{{12, 1, 0}, {12, 100, 100}};
  // Of the requests for x 0 to 3, the one for x 1 is still drawn and stays; the other three are
  // cancelled, and a freed place goes to 100/100. That leaves two.
  Draw(*tiles, second);
  EXPECT_EQ(http.HeldCount(), 2u) << "only the tiles still drawn stay in flight";
  EXPECT_EQ(tiles->InFlight(), 2u);
  http.HoldAll(false);
  http.ReleaseAll();
  http.DeliverCompletions();
  EXPECT_EQ(Draw(*tiles, second), 2);
  std::set<std::string> urls;
  for (const auto& s : http.Sent()) urls.insert(s.request.url);
  for (int x = 4; x < 8; ++x) EXPECT_FALSE(urls.count(Url(12, x, 0))) << x;
  EXPECT_EQ(tiles->InMemory(), 2u) << "cancelled tiles never arrive";
  // Requests still out when the source goes are cancelled with it.
  http.HoldAll(true);
  Draw(*tiles, {{13, 1, 1}});
  EXPECT_EQ(http.HeldCount(), 1u);
  // Destroyed while its request is still held; a reply that came later would have no source to go
  // to.
  tiles.reset();
  EXPECT_EQ(http.HeldCount(), 0u);
}

TEST_F(MapTilesTest, AFailedTileLeavesTheGroundAndIsTriedAgainLaterWithOneLogLine) {
  auto tiles = Make();
  fail = true;
  const std::vector<TileKey> keys{{5, 1, 1}, {5, 2, 1}};
  Draw(*tiles, keys);
  http.DeliverCompletions();
  EXPECT_EQ(Draw(*tiles, keys), 0);
  const std::size_t sent = http.SentCount();
  EXPECT_EQ(sent, 2u);
  // The exact wait before a retry is left open: it must outlast these 20 frames and end within the
  // 300 below.
  for (int i = 0; i < 20; ++i) Draw(*tiles, keys);
  EXPECT_EQ(http.SentCount(), sent) << "not hammered every frame";
  EXPECT_EQ(LinesWith(log, "Map tiles cannot be fetched"), 1u);
  EXPECT_FALSE(log.Contains("127.0.0.1:9/tiles/5")) << "the template is logged, not each tile";
  fail = false;
  for (int i = 0; i < 300; ++i) {
    Draw(*tiles, keys);
    http.DeliverCompletions();
  }
  EXPECT_EQ(Draw(*tiles, keys), 2);
  EXPECT_TRUE(log.Contains("Map tiles are coming in again"));
}

TEST_F(MapTilesTest, DiskCacheServesTheNextRunAndDropsDamagedFiles) {
  const std::vector<TileKey> keys{{14, 1, 1}, {14, 1, 2}};
  {
    auto tiles = Make();
    Draw(*tiles, keys);
    http.DeliverCompletions();
    ASSERT_EQ(Draw(*tiles, keys), 2);
  }
  http.ClearSent();
  {
    auto tiles = Make();
    EXPECT_EQ(Draw(*tiles, keys), 2) << "read from disk, no request";
    EXPECT_EQ(http.SentCount(), 0u);
  }
  // A file cut short is dropped and fetched again.
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    // Cached files are named zoom-x-y. The stream below is a temporary, closed at the end of its
    // statement, so the short file is on disk before the next source reads it.
    if (entry.path().filename() == "14-1-2.png") {
      std::ofstream(entry.path(), std::ios::trunc) << "PIC:2";
    }
  }
  {
    auto tiles = Make();
    // The damage is found when the tile is asked for, so it is missing in this frame; the same
    // frame's EndFrame requests it anew.
    EXPECT_EQ(Draw(*tiles, keys), 1);
    EXPECT_TRUE(log.Contains("damaged cached tile 14/1/2"));
    http.DeliverCompletions();
    EXPECT_EQ(Draw(*tiles, keys), 2);
    ASSERT_EQ(http.SentCount(), 1u);
    EXPECT_EQ(http.Last().url, Url(14, 1, 2));
  }
}

TEST_F(MapTilesTest, DiskCacheEvictsTheFilesUsedLongestAgo) {
  fakes::FakeLog quiet;
  const std::string file(1000, 'x');
  MapTileDiskCache disk(folder.Path(), 3500, quiet);
  disk.Write({1, 0, 0}, file);
  disk.Write({1, 1, 0}, file);
  disk.Write({1, 0, 1}, file);
  ASSERT_TRUE(disk.Read({1, 0, 0})) << "used again: now the newest";
  // Three files make 3000 bytes and a fourth would make 4000, over the limit of 3500, so one must
  // go. After the read above, the order from the oldest use is 1/1/0, 1/0/1, 1/0/0.
  disk.Write({1, 1, 1}, file);
  EXPECT_TRUE(disk.Has({1, 0, 0}));
  EXPECT_FALSE(disk.Has({1, 1, 0})) << "the oldest went";
  EXPECT_TRUE(disk.Has({1, 0, 1}));
  EXPECT_TRUE(disk.Has({1, 1, 1}));
  EXPECT_LE(disk.SizeBytes(), 3500u);
  EXPECT_FALSE(fs::exists(folder.Path() + "/1-1-0.png"));
  // The next run finds the same files and the same order.
  MapTileDiskCache again(folder.Path(), 2500, quiet);
  // Opening with a limit of 2500 trims 3000 bytes to two files. The last one written must stay;
  // which of the other two goes is left open.
  EXPECT_EQ(again.Files(), 2u);
  EXPECT_TRUE(again.Has({1, 1, 1}));
  EXPECT_TRUE(again.Has({1, 0, 0}) != again.Has({1, 0, 1}));
}

TEST(MapTileAddress, TheTemplateIsFilledOrRefused) {
  struct Case {
    const char* tmpl;
    const char* expected;
  };
  // Placeholders may stand in another order and be followed by a query. A template that lacks {y},
  // or one with a file scheme, gives an empty address.
  const Case cases[] = {
      {"http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png", "http://127.0.0.1:8080/tiles/7/65/42.png"},
      {"https://t.example/{z}/{y}/{x}?k=1", "https://t.example/7/42/65?k=1"},
      {"http://127.0.0.1/{z}/{x}.png", ""},
      {"file:///etc/{z}/{x}/{y}", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapTiles::AddressOf(c.tmpl, 7, 65, 42), c.expected);

  Settings settings;
  settings.Set("servAddress", "http://127.0.0.1:8080");
  const MapTileSettings fromService = MapTileSettings::FromSettings(settings, "/data");
  EXPECT_EQ(fromService.addressTemplate, "http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png");
  EXPECT_EQ(fromService.diskLimitBytes, 64ull * 1024 * 1024);
  settings.Set("tileAddress", "http://127.0.0.1:1/{z}/{x}/{y}");
  settings.Set("tileCacheMegabytes", "2");
  const MapTileSettings custom = MapTileSettings::FromSettings(settings, "/data");
  EXPECT_EQ(custom.addressTemplate, "http://127.0.0.1:1/{z}/{x}/{y}");
  EXPECT_EQ(custom.diskLimitBytes, 2ull * 1024 * 1024);
  // File names hold zoom, x and y alone, so two services sharing a folder would be served each
  // other's tiles.
  EXPECT_NE(custom.cacheFolder, fromService.cacheFolder) << "one folder per service";
  EXPECT_TRUE(custom.cacheFolder.starts_with("/data/tiles/"));
}

TEST(DesktopLocationPermission, ARefusalKeepsTheServiceStopped) {
  struct Case {
    bool granted;
    bool hasFix;
    LocationStatus status;
  };
  // Running needs both the permission and a position. In the second case a position was supplied,
  // yet without the permission LastFix still gives latitude 0.
  const Case cases[] = {{true, true, LocationStatus::Running},
                        {false, true, LocationStatus::Stopped},
                        {true, false, LocationStatus::Stopped}};
  for (const Case& c : cases) {
    DesktopPermissions permissions(c.granted);
    DesktopLocation location(c.hasFix ? std::optional(LocationFix{58.0f, 56.25f}) : std::nullopt,
                             permissions);
    location.Start(10, 10);
    EXPECT_EQ(location.Status(), c.status) << c.granted << c.hasFix;
    EXPECT_EQ(location.LastFix().latitude, c.status == LocationStatus::Running ? 58.0f : 0.0f);
    // Starting the service must leave the permission itself as it was.
    EXPECT_EQ(permissions.HasPermission(Permissions::kFineLocation), c.granted);
  }
  std::string error;
  auto cl = ParseCommandLine({"--location", "58,56", "--location-permission", "denied"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->locationPermission, false);
  EXPECT_FALSE(ParseCommandLine({"--location-permission", "maybe"}, error));
  EXPECT_FALSE(error.empty());
}

// A screen with a map panel and a zoom button above it.
constexpr const char* kMapScreen = R"([
  {"name": "Map", "rect": [0, 100, 390, 600], "components": [{"type": "MapView", "startZoom": 12,
     "startLatitude": 55.75, "startLongitude": 37.62}]},
  {"name": "Plus", "rect": [330, 600, 44, 44],
   "components": [{"type": "Image", "color": [255, 255, 255]}, {"type": "Button", "onClick": "MapView.ZoomIn"}]}
])";

// `tiles` is declared after the fakes it refers to, so it is destroyed before them and can still
// cancel its requests.
class MapOnScreen : public ::testing::Test {
 protected:
  MapOnScreen()
      : client(WithFiles(OneScreen(kMapScreen))), router(*client.scene, client.runtime.input()) {
    map = client.Get<MapView>("S/Map");
    http.SetHandler([](const HttpRequest& r) {
      int z = 0, x = 0, y = 0;
      std::sscanf(r.url.c_str(), "http://127.0.0.1:9/tiles/%d/%d/%d.png", &z, &x, &y);
      return FakeHttp::Ok(FakePictures::Bytes(256, 256, ColourOf(z, x, y)));
    });
    MapTileSettings s;
    s.addressTemplate = kTemplate;
    s.attribution = "Map tiles: test";
    // At 128 units a tile, the panel of 390 × 600 meets at most 5 columns and 6 rows, 30 tiles.
    // With 64 requests allowed, one frame can ask for all of them and the next can draw a full
    // map.
    s.maxInFlight = 64;
    tiles = std::make_unique<MapTiles>(s, http, pictures, log);
  }
  // Plays one frame. The list is built before the replies are delivered, so tiles asked for here
  // show in the next Build.
  const std::vector<DrawOp>& Build() {
    UiState ui = router.State();
    ui.mapTiles = tiles.get();
    BuildDisplayList(*client.scene, ui, 1, ops);
    tiles->EndFrame();
    http.DeliverCompletions();
    return ops;
  }
  // The pointers lead into `ops`, which the next Build fills anew, so they must be fetched again
  // after it.
  std::vector<const DrawOp*> OfKind(DrawOp::Kind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : ops) {
      if (op.kind == kind) out.push_back(&op);
    }
    return out;
  }

  ClientHarness client;
  InputRouter router;
  MapView* map = nullptr;
  FakePictures pictures;
  FakeHttp http;
  fakes::FakeLog log;
  std::unique_ptr<MapTiles> tiles;
  std::vector<DrawOp> ops;
};

TEST_F(MapOnScreen, DrawsGroundThenTilesThenMarkersInsideTheViewAndTheAttribution) {
  // Of the three markers one is to be drawn: the second is limited to zooms from 15 while the map
  // stands at 12, and the third lies far outside the view.
  auto shown = map->markers().Create(37.62, 55.75, Texture::Create(40, 40));
  auto otherZoom = map->markers().Create(37.62, 55.75, Texture::Create(40, 40));
  otherZoom->SetZoomRange({15, 20, 1, 20});
  auto faraway = map->markers().Create(10.0, 10.0, Texture::Create(40, 40));
  Build();
  // Before any tile came: the ground, the marker, the attribution.
  std::vector<const DrawOp*> pictures = OfKind(DrawOp::Kind::Picture);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->picture, shown->texture()->picture());
  Build();
  pictures = OfKind(DrawOp::Kind::Picture);
  ASSERT_GT(pictures.size(), 4u) << "tiles cover the panel";
  EXPECT_EQ(pictures.back()->picture, shown->texture()->picture()) << "markers above tiles";
  // Device rectangles: y down, the panel spans rows 144 … 744 of the 844-high screen.
  float top = 1e9f, bottom = -1e9f;
  // Leaves out the last picture, which is the marker, so that the extent is that of the tiles
  // alone.
  for (std::size_t i = 0; i + 1 < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i]->rect.width, 128) << "two tile pixels to a layout unit";
    top = std::min(top, pictures[i]->rect.y);
    bottom = std::max(bottom, pictures[i]->rect.y + pictures[i]->rect.height);
  }
  EXPECT_LE(top, 144);
  EXPECT_GE(bottom, 744);
  const auto clips = OfKind(DrawOp::Kind::Clip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0]->rect, (Rect{0, 144, 390, 600}));
  const auto texts = OfKind(DrawOp::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "Map tiles: test");
  EXPECT_GT(texts[0]->rect.y, 700) << "in the lower corner";
  // The frame is the same as long as nothing moves; a pan changes it.
  const std::vector<DrawOp> still = ops;
  Build();
  EXPECT_EQ(ops, still);
  map->Pan({10, 0});
  Build();
  EXPECT_NE(ops, still);
}

// Tiles whose every pixel tells where it is, so that pixels moved by a wrong offset show; one of
// them has see-through pixels, which the plain screen behind the map shows through.
class PatternTiles final : public MapTileSource {
 public:
  // Makes a tile when first asked and hands out the same picture after that. Nothing is ever
  // pending, so the first frame is complete and compared renderers see identical tiles.
  std::shared_ptr<const Picture> Tile(int zoom, int x, int y) override {
    auto& slot = tiles_[{zoom, x, y}];
    if (!slot) {
      auto p = std::make_shared<Picture>(256, 256);
      for (int py = 0; py < 256; ++py) {
        for (int px = 0; px < 256; ++px) {
          const std::uint32_t alpha = (x + y) % 5 == 0 && px > 200 ? 0x60u : 0xFFu;
          // Red is the column, green the row, and blue comes from the tile's address. Pixel (10,
          // 20) of tile 2476/1280 has blue 98516 & 0xFF = 212 and is opaque, so it is 0xFF0A14D4.
          p->SetPixel(px, py,
                      (alpha << 24) | (static_cast<std::uint32_t>(px) << 16) |
                          (static_cast<std::uint32_t>(py) << 8) |
                          static_cast<std::uint32_t>((x * 31 + y * 17) & 0xFF));
        }
      }
      slot = std::move(p);
    }
    return slot;
  }
  const std::string& Attribution() const override { return attribution_; }

 private:
  std::map<std::tuple<int, int, int>, std::shared_ptr<const Picture>> tiles_;
  std::string attribution_ = "Map tiles: test";
};

// A pan moves the pixels still in view on the surface and draws only the rest; the result must
// be exactly the frame drawn in full, whatever moved, came into view or changed with it.
TEST_F(MapOnScreen, APanMovesThePixelsStillInViewAndMatchesAFullDrawing) {
  // See-through discs that overlap each other and reach past the panel's edges.
  auto disc = Texture::Create(40, 40);
  std::vector<std::uint32_t> px(40 * 40, 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Alpha falls from 255 in the centre to 56 at the rim, where d is 399; from 400 on the pixel
      // stays clear. Half-clear pixels drawn twice over the same spot come out different, so such
      // a mistake shows.
      const int d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
      if (d < 400) px[y * 40 + x] = (static_cast<std::uint32_t>(255 - d / 2) << 24) | 0x29D124u;
    }
  }
  disc->SetPixels32(std::move(px));
  disc->Apply();
  std::vector<std::shared_ptr<MapMarker>> markers;
  for (int i = 0; i < 60; ++i) {
    // A scatter that is the same in each run. For i = 1 the remainders are 8 and 22, which gives
    // -0.024 degrees of longitude and +0.021 of latitude.
    markers.push_back(map->markers().Create(37.62 + 0.004 * ((i * 37) % 29 - 14),
                                            55.75 + 0.003 * ((i * 53) % 31 - 15), disc));
  }
  PatternTiles tiles;
  UiState ui = router.State();
  ui.mapTiles = &tiles;

  // A drag by whole device pixels, as a pointer moves.
  float scale = 2;
  // Takes device pixels: 10 of them are 5 units at scale 2 and about 5.71 at 1.75. `scale` is
  // captured by reference, so the steps follow the loop below.
  auto pan = [&](float dx, float dy) { map->Pan({dx / scale, dy / scale}); };
  // Yes demands that the renderer moved pixels in that frame, No that it did not, and Either
  // accepts both. The picture is compared in any case.
  enum class Moved { Yes, No, Either };
  struct Step {
    const char* what;
    std::function<void()> apply;
    Moved moved;
  };
  // The steps build on one another, and one renderer goes through them in this order. In a pan of
  // 1000 pixels, which is 500 units at scale 2, nothing of a panel 390 wide stays in view, so
  // there is nothing to move.
  const std::vector<Step> steps = {
      {"right", [&] { pan(10, 0); }, Moved::Yes},
      {"down", [&] { pan(0, -6); }, Moved::Yes},
      {"diagonally back", [&] { pan(-14, 8); }, Moved::Yes},
      {"one pixel", [&] { pan(1, 1); }, Moved::Yes},
      {"far enough for new tiles", [&] { pan(140, -80); }, Moved::Yes},
      {"less than a pixel", [&] { pan(0.6f, 0); }, Moved::Either},
      {"a marker in the middle goes while the map pans",
       [&] {
         // Picks the marker nearest the middle by |dx| + |dy|, so that the change falls inside the
         // part a pan would move; reusing those pixels would leave the removed marker on the
         // screen.
         const Rect view = map->ViewRect();
         const Vec2 middle{view.x + view.width / 2, view.y + view.height / 2};
         MapMarker* nearest = nullptr;
         float best = 1e9f;
         for (const auto& m : markers) {
           const Vec2 p =
               map->GeoToScreen(m->positionDouble().longitude, m->positionDouble().latitude);
           const float d = std::abs(p.x - middle.x) + std::abs(p.y - middle.y);
           if (d < best) {
             best = d;
             nearest = m.get();
           }
         }
         ASSERT_NE(nearest, nullptr);
         ASSERT_LT(best, 100.0f);
         // Removed from the map while `markers` still keeps the object alive; once the erase below
         // is done, `nearest` must not be followed any more.
         ASSERT_TRUE(map->markers().Remove(*nearest));
         std::erase_if(markers, [&](const auto& m) { return m.get() == nearest; });
         pan(6, 0);
       },
       Moved::No},
      {"a marker gets another picture",
       [&] {
         markers[7]->SetTexture(Texture::Create(40, 40));
         pan(-6, 0);
       },
       Moved::Either},
      {"farther than the panel", [&] { pan(1000, 0); }, Moved::No},
      {"a zoom", [&] { map->ZoomIn(); }, Moved::No},
  };
  // The headless scale, where the panel's edges fall on whole pixels, and a window's scale,
  // where they cut through pixels and a layout unit is not a whole number of them.
  for (const float each : {2.0f, 1.75f}) {
    scale = each;
    SCOPED_TRACE(scale);
    // Undoes the pans and the zoom of the round before. The markers are not restored, so the
    // second round starts without the one removed in the first.
    map->SetZoom(12);
    map->SetCenter(55.75, 37.62);
    SceneRenderer r(scale);
    ASSERT_TRUE(r.Render(*client.scene, ui));
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::uint64_t scrolled = r.FramesScrolled();
      step.apply();
      ASSERT_TRUE(r.Render(*client.scene, ui));
      if (step.moved != Moved::Either) {
        EXPECT_EQ(r.FramesScrolled() - scrolled, step.moved == Moved::Yes ? 1u : 0u);
      }
      // A new renderer has no earlier frame to take pixels from, so its picture serves as the
      // reference.
      SceneRenderer full(scale);
      ASSERT_TRUE(full.Render(*client.scene, ui));
      // Counting first gives one failure that tells the extent, instead of one for each pixel.
      std::size_t differing = 0;
      for (int y = 0; y < r.PixelHeight(); ++y) {
        for (int x = 0; x < r.PixelWidth(); ++x) differing += r.PixelAt(x, y) != full.PixelAt(x, y);
      }
      EXPECT_EQ(differing, 0u);
    }
    EXPECT_GE(r.FramesScrolled(), 3u) << "pans moved pixels";
  }
}

TEST_F(MapOnScreen, DragPansTapsReachMarkersOrTheMapAndTheWheelZooms) {
  auto marker = map->markers().Create(37.62, 55.75, Texture::Create(60, 60));
  marker->SetAlign(MarkerAlign::Center);
  int clicks = 0;
  int mapClicks = 0;
  marker->onClick.AddListener([&](MapMarker&) { ++clicks; });
  map->onMapClick.AddListener([&] { ++mapClicks; });
  const Vec2 middle{195, 400};

  // Off the marker's centre but inside its 60 × 60. That `mapClicks` is 1 and not 2 after the next
  // tap shows that this one went to the marker alone.
  router.PointerDown(middle + Vec2{5, 5});
  router.PointerUp(middle + Vec2{5, 5});
  client.Frames(1);
  EXPECT_EQ(clicks, 1);
  router.PointerDown({50, 200});
  router.PointerUp({50, 200});
  client.Frames(1);
  EXPECT_EQ(mapClicks, 1);

  // The place under the finger at the press must end under it at (160, 280), so the first stretch
  // of the drag has to count too.
  const GeoPosition grabbed = map->ScreenToGeo({100, 300});
  router.PointerDown({100, 300});
  router.PointerMove({130, 300});
  router.PointerMove({160, 280});
  router.PointerUp({160, 280});
  client.Frames(1);
  const Vec2 now = map->GeoToScreen(grabbed.longitude, grabbed.latitude);
  EXPECT_NEAR(now.x, 160, 0.01);
  EXPECT_NEAR(now.y, 280, 0.01);
  EXPECT_EQ(mapClicks, 1) << "a drag is no tap";

  // A negative step zooms in, from 12 to 13. The 0.5 and 1.5 that follow add up to two whole steps
  // and bring the map to 11.
  router.Wheel(middle, -1);
  client.Frames(1);
  EXPECT_EQ(map->zoom(), 13);
  router.Wheel(middle, 0.5f);
  router.Wheel(middle, 1.5f);
  client.Frames(1);
  EXPECT_EQ(map->zoom(), 11);
  router.Pinch(middle, -1);  // spread apart
  client.Frames(1);
  EXPECT_EQ(map->zoom(), 12);
  router.Pinch(middle, 1);
  client.Frames(1);
  EXPECT_EQ(map->zoom(), 11);
  // The button above the map takes its own taps.
  router.PointerDown({350, 620});
  router.PointerUp({350, 620});
  client.Frames(1);
  // The button spans 330 to 374 by 600 to 644, over the map. Its ZoomIn takes 11 to 12, while the
  // map counts no click.
  EXPECT_EQ(map->zoom(), 12);
  EXPECT_EQ(mapClicks, 1);
}

// A look at the drawn map: the devserver's tiles are not here, so each tile is a flat colour of
// its own, with markers of the layout's own pictures on top.
TEST_F(MapOnScreen, ScreenshotOfADrawnMap) {
  for (int i = 0; i < 12; ++i) {
    auto m = map->markers().Create(37.60 + 0.004 * i, 55.74 + 0.0015 * (i % 5));
    m->SetScale(0.6f);
  }
  // The first Build asks for the tiles and takes the replies at its end, so they are in memory
  // when the renderer draws.
  for (int i = 0; i < 3; ++i) Build();
  SceneRenderer renderer(1);
  UiState ui = router.State();
  ui.mapTiles = tiles.get();
  renderer.Render(*client.scene, ui);
  const std::string path = ::testing::TempDir() + "/map-view-screenshot.png";
  std::string error;
  ASSERT_TRUE(renderer.WritePng(path, error)) << error;
  // A tile pixel away from markers shows its tile's own colour.
  const GeoPosition corner = map->ScreenToGeo({5, 690});
  // The point lies 10 units below the panel's top edge at 700. Cutting off the fractions of its
  // tile coordinates gives the tile's address; 12 repeats the startZoom of the layout.
  const TileCoordinates t = ProjectToTile(corner.longitude, corner.latitude, 12);
  const std::uint32_t expected = ColourOf(12, static_cast<int>(t.x), static_cast<int>(t.y));
  // Pixel rows count from the top, so y 690 is row 154. The tile is one flat opaque colour, which
  // scaling leaves as it is, so the match can be exact.
  EXPECT_EQ(renderer.PixelAt(5, 844 - 690), expected);
}

}  // namespace
}  // namespace rorizar
