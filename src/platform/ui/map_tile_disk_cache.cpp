/*
 * Keeps map tiles as files in one folder and evicts those used longest ago when the counted bytes
 * would pass the limit. The constructor rebuilds the index from the files it finds; from then on
 * Read, Write and Drop work through that index and do not list the folder again. Two maps share
 * the work: files_ finds a tile by its key, and byUse_ holds the same keys by stamp, oldest first.
 * An entry's lastUse must stay equal to its slot in byUse_, and total_ to the sum of the sizes in
 * files_, or eviction goes wrong.
 */
#include "platform/ui/map_tile_disk_cache.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/log.hpp"

namespace fs = std::filesystem;

namespace rorizar {

namespace {

// A time before the file clock's epoch gives 0, because the cast to unsigned would turn a negative
// count into a huge stamp.
std::uint64_t Stamp(fs::file_time_type t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  return ns.count() > 0 ? static_cast<std::uint64_t>(ns.count()) : 0;
}

// "z-x-y.png" with three whole numbers: the only names this cache writes.
std::optional<TileKey> KeyOf(const std::string& name) {
  constexpr std::string_view kSuffix = ".png";
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
  const char* p = name.data();
  const char* end = name.data() + name.size() - kSuffix.size();
  TileKey key;
  int* parts[] = {&key.zoom, &key.x, &key.y};
  // "12-5-7.png" gives zoom 12, x 5 and y 7. The parser accepts a minus sign, so "12--5-7.png"
  // reads x as -5 and is refused by the range check.
  for (int i = 0; i < 3; ++i) {
    const auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p || *parts[i] < 0) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != '-') return std::nullopt;
      ++p;
    }
  }
  if (p != end) return std::nullopt;
  return key;
}

}  // namespace

MapTileDiskCache::MapTileDiskCache(std::string folder, std::uint64_t limitBytes, Log& log)
    : folder_(std::move(folder)), limit_(limitBytes), log_(log) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_, ec)) {
    log_.Warning("Map tiles: the cache folder " + folder_ + " cannot be made (" + ec.message() +
                 "); tiles are kept in memory only");
    usable_ = false;
    return;
  }
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto key = KeyOf(name);
    std::error_code fileEc;
    if (!key || !it->is_regular_file(fileEc)) {
      // A write cut short by a crash leaves its temporary file behind.
      if (name.ends_with(".part")) fs::remove(it->path(), fileEc);
      continue;
    }
    File f;
    f.size = it->file_size(fileEc);
    if (fileEc) continue;
    f.lastUse = Stamp(it->last_write_time(fileEc));
    // Equal stamps would share one slot of the age order; later ones move up a nanosecond.
    while (byUse_.count(f.lastUse)) ++f.lastUse;
    files_[*key] = f;
    byUse_[f.lastUse] = *key;
    total_ += f.size;
    clock_ = std::max(clock_, f.lastUse);
  }
  EvictFor(0);
}

std::string MapTileDiskCache::PathOf(const TileKey& key) const {
  return folder_ + "/" + std::to_string(key.zoom) + "-" + std::to_string(key.x) + "-" +
         std::to_string(key.y) + ".png";
}

void MapTileDiskCache::Forget(const TileKey& key) {
  auto it = files_.find(key);
  if (it == files_.end()) return;
  byUse_.erase(it->second.lastUse);
  total_ -= it->second.size;
  files_.erase(it);
}

void MapTileDiskCache::Touch(const TileKey& key) {
  auto it = files_.find(key);
  if (it == files_.end()) return;
  byUse_.erase(it->second.lastUse);
  const auto now = fs::file_time_type::clock::now();
  // Steps by at least one, so that stamps stay unique and rising even when the system clock goes
  // back: with clock_ at 100 and a time of 90, the new stamp is 101.
  clock_ = std::max(clock_ + 1, Stamp(now));
  it->second.lastUse = clock_;
  byUse_[clock_] = key;
  std::error_code ec;
  fs::last_write_time(PathOf(key), now, ec);
}

std::optional<std::string> MapTileDiskCache::Read(const TileKey& key) {
  if (!usable_ || files_.find(key) == files_.end()) return std::nullopt;
  std::ifstream in(PathOf(key), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets the fail bit without the end bit. Dropping its entry makes
  // Has answer false, so the tile can be fetched again.
  if (!in.good() && !in.eof()) {
    Drop(key);
    return std::nullopt;
  }
  Touch(key);
  return bytes;
}

void MapTileDiskCache::EvictFor(std::uint64_t incoming) {
  // With a limit of 100, 90 held and 20 coming, files go until at most 80 remain. Forget empties
  // the slot in byUse_, which moves the loop on even when the file could not be removed.
  while (!byUse_.empty() && total_ + incoming > limit_) {
    const TileKey oldest = byUse_.begin()->second;
    std::error_code ec;
    fs::remove(PathOf(oldest), ec);
    Forget(oldest);
  }
}

void MapTileDiskCache::Write(const TileKey& key, const std::string& bytes) {
  if (!usable_ || bytes.size() > limit_) return;
  // Forgotten before room is made, so that a tile being replaced does not count twice against the
  // limit.
  Forget(key);
  EvictFor(bytes.size());
  // Written aside and renamed: a reader never sees half a file, even after a crash.
  const std::string path = PathOf(key);
  const std::string part = path + "." + std::to_string(::getpid()) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
      std::error_code ec;
      fs::remove(part, ec);
      log_.Warning("Map tiles: a tile cannot be written to " + folder_);
      return;
    }
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) {
    fs::remove(part, ec);
    return;
  }
  File f;
  f.size = bytes.size();
  // Indexed only after the rename has succeeded, so a failed write leaves no entry for this key.
  files_[key] = f;
  clock_ = std::max(clock_ + 1, Stamp(fs::file_time_type::clock::now()));
  files_[key].lastUse = clock_;
  byUse_[clock_] = key;
  total_ += f.size;
}

void MapTileDiskCache::Drop(const TileKey& key) {
  std::error_code ec;
  fs::remove(PathOf(key), ec);
  Forget(key);
}

}  // namespace rorizar
