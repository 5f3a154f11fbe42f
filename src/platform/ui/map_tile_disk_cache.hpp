#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rorizar {

class Log;

struct TileKey {
  int zoom = 0;
  int x = 0;
  int y = 0;
  friend auto operator<=>(const TileKey&, const TileKey&) = default;
};

// Tile files kept between runs in a folder of the data folder, at most `limitBytes` together:
// when a new file would pass the limit, the files used longest ago go first. The order of use
// survives restarts through the files' modification times. A file that is cut short or damaged
// is the caller's to report with Drop, after which the tile is fetched again.
class MapTileDiskCache {
 public:
  // `folder` is made when missing; one folder per tile service, so that tiles of another service
  // never show.
  MapTileDiskCache(std::string folder, std::uint64_t limitBytes, Log& log);

  bool Has(const TileKey& key) const { return files_.count(key) > 0; }
  std::optional<std::string> Read(const TileKey& key);
  void Write(const TileKey& key, const std::string& bytes);
  void Drop(const TileKey& key);

  std::uint64_t SizeBytes() const { return total_; }
  std::size_t Files() const { return files_.size(); }
  const std::string& Folder() const { return folder_; }

 private:
  std::string PathOf(const TileKey& key) const;
  void Touch(const TileKey& key);
  void EvictFor(std::uint64_t incoming);
  void Forget(const TileKey& key);

  struct File {
    std::uint64_t size = 0;
    std::uint64_t lastUse = 0;
  };
  std::string folder_;
  std::uint64_t limit_;
  Log& log_;
  bool usable_ = true;
  std::uint64_t total_ = 0;
  std::uint64_t clock_ = 0;
  std::map<TileKey, File> files_;
  std::map<std::uint64_t, TileKey> byUse_;
};

}  // namespace rorizar
