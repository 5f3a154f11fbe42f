#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.hpp"
#include "platform/log.hpp"
#include "platform/pictures.hpp"
#include "platform/ui/map_tile_disk_cache.hpp"
#include "platform/ui/map_view_tiles.hpp"
#include "platform/ui/settings.hpp"

namespace rorizar {

struct MapTileSettings {
  // The tile service's address with {z}, {x} and {y} in it.
  std::string addressTemplate;
  std::string attribution;
  std::string cacheFolder;  // empty: no disk cache
  std::uint64_t diskLimitBytes = 64ull * 1024 * 1024;
  // The decoded tiles kept in memory, in bytes (256 KB a tile of 256 x 256).
  std::size_t memoryBytes = std::size_t{24} << 20;
  // Every tile is this many pixels a side; a reply of another size is refused before it is
  // decoded whole, as a failed tile.
  int tileSide = 256;
  std::size_t maxInFlight = 4;
  // Frames after a failed tile before it is asked for again.
  std::uint64_t retryAfterFrames = 300;
  std::string userAgent = "Rorizar/1.0 (desktop client)";  // browsers send their own

  // From the layout's settings: "tileAddress" (default: servAddress + "/tiles/{z}/{x}/{y}.png"),
  // "tileAttribution" and "tileCacheMegabytes" (default 64); the cache goes into the data folder.
  static MapTileSettings FromSettings(const Settings& settings, const std::string& dataFolder);
};

// The map views' tile source on every platform: tiles fetched through the Http service (not the
// request pipeline: a missing tile is no reason to tell the customer the network is gone), decoded
// with the Pictures service, kept in memory (the most recently drawn ones) and on disk. A frame
// asks for the tiles it draws; EndFrame then cancels the requests for tiles it no longer drew
// (scrolled away, another zoom) and starts the fetches it still lacks, a few at a time.
class MapTiles final : public MapTileSource {
 public:
  MapTiles(MapTileSettings settings, Http& http, Pictures& pictures, Log& log);
  ~MapTiles() override;
  MapTiles(const MapTiles&) = delete;
  MapTiles& operator=(const MapTiles&) = delete;

  std::shared_ptr<const Picture> Tile(int zoom, int x, int y) override;
  const std::string& Attribution() const override { return settings_.attribution; }
  void EndFrame();

  // The address of a tile: the template with its three places filled; empty when the template
  // lacks one of them or is not an http(s) address.
  static std::string AddressOf(const std::string& addressTemplate, int zoom, int x, int y);

  std::size_t InFlight() const { return inFlight_.size(); }
  std::size_t InMemory() const { return memory_.size(); }
  std::size_t MemoryBytes() const { return memoryBytes_; }
  const MapTileDiskCache* Disk() const { return disk_.get(); }

 private:
  struct Request {
    std::uint64_t id;
    HttpRequestHandle handle;
  };
  struct Memory {
    std::shared_ptr<const Picture> picture;
    std::list<TileKey>::iterator age;
  };
  void Remember(const TileKey& key, std::shared_ptr<const Picture> picture);
  std::shared_ptr<const Picture> FromDisk(const TileKey& key);
  // The tile's picture, or nullptr with `error` set when it does not decode or is not a tile.
  std::shared_ptr<const Picture> DecodeTile(const std::string& bytes, std::string& error);
  void Fetch(const TileKey& key);
  void Arrived(const TileKey& key, std::uint64_t id, HttpResponse response);
  void Failed(const TileKey& key, const std::string& why);

  MapTileSettings settings_;
  Http& http_;
  Pictures& pictures_;
  Log& log_;
  std::unique_ptr<MapTileDiskCache> disk_;
  bool usable_ = true;
  bool healthy_ = true;
  std::uint64_t frame_ = 0;
  std::uint64_t nextId_ = 1;
  std::size_t diskReadsThisFrame_ = 0;
  std::vector<TileKey> wanted_;  // this frame's, in the order asked
  std::map<TileKey, Memory> memory_;
  std::list<TileKey> ages_;  // most recently drawn first
  std::size_t memoryBytes_ = 0;
  std::map<TileKey, Request> inFlight_;
  std::map<TileKey, std::uint64_t> failedUntil_;
  // Replies may come after this object is gone; they check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rorizar
