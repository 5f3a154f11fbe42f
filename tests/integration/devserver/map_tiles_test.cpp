/*
 * Draws three map tiles through the client's tile source over real HTTP, then does it again with
 * new objects on the same disk folder. The devserver's log tells how often a tile was requested,
 * so the second pass proves that the folder alone was enough. The first pass must end with its
 * files on disk before the second one starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "devserver_fixture.hpp"
#include "platform/desktop/curl_http.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/ui/map_tiles.hpp"
#include "tests/fakes/fake_log.hpp"

namespace rorizar::devserver_test {
namespace {

using MapTilesOverHttp = DevServerTest;

// The client's tile source on the real HTTP stack against the devserver: the map of `./dev run`.
TEST_F(MapTilesOverHttp, TilesComeFromTheServiceAndStayOnDiskForTheNextRun) {
  // The process id keeps parallel runs apart, and clearing the folder first makes sure that the
  // first pass has to fetch.
  const std::string folder = ::testing::TempDir() + "/map-tiles-http-" + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  Settings settings;
  settings.Set("servAddress", Server().Base());
  MapTileSettings s = MapTileSettings::FromSettings(settings, folder);
  DesktopPictures pictures;
  fakes::FakeLog log;
  const std::vector<TileKey> view{{13, 4952, 2560}, {13, 4953, 2560}, {13, 4952, 2561}};
  // Plays the part of the frame loop: it asks for each tile again on every round, ends the frame,
  // then lets finished requests be delivered. It gives up after ten seconds.
  auto drawUntilShown = [&](MapTiles& tiles, CurlHttp& http) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      std::size_t shown = 0;
      for (const TileKey& k : view) shown += tiles.Tile(k.zoom, k.x, k.y) != nullptr;
      tiles.EndFrame();
      if (shown == view.size()) return true;
      http.WaitForActivity(0.05);
      http.DeliverCompletions();
    }
    return false;
  };
  {
    // The block ends the first run. `tiles` is declared after `http`, which it uses, and so is
    // destroyed before it.
    CurlHttp http(pictures);
    MapTiles tiles(s, http, pictures, log);
    ASSERT_TRUE(drawUntilShown(tiles, http));
    const auto picture = tiles.Tile(13, 4952, 2560);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 256);
    ASSERT_NE(tiles.Disk(), nullptr);
    EXPECT_EQ(tiles.Disk()->Files(), view.size());
  }
  auto served = [&] {
    const std::string log = SettledLog();
    std::size_t n = 0;
    // Counts each mention of the tile's path; searching on from at + 1 keeps a match from being
    // found twice.
    for (auto at = log.find("/tiles/13/4952/2560.png"); at != std::string::npos;
         at = log.find("/tiles/13/4952/2560.png", at + 1)) {
      ++n;
    }
    return n;
  };
  // A request's line follows its reply by a moment.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (served() == 0 && std::chrono::steady_clock::now() < until) {
  }
  EXPECT_EQ(served(), 1u) << "the devserver served the tile once";
  // The next run draws them from disk: no request reaches the service.
  {
    // Fresh objects hold no pictures from the first pass, so what they show has to come from
    // `folder`.
    CurlHttp http(pictures);
    MapTiles tiles(s, http, pictures, log);
    ASSERT_TRUE(drawUntilShown(tiles, http));
    EXPECT_FALSE(http.Busy());
  }
  EXPECT_EQ(served(), 1u);
  EXPECT_FALSE(log.Contains("cannot be fetched")) << log.Lines().size();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rorizar::devserver_test
