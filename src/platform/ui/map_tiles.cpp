/*
 * Supplies decoded map tiles from memory, then from disk, then from the network, without making
 * the drawing wait for a reply. During a frame Tile notes each key it is asked for and returns the
 * picture if it has one, or null. EndFrame, called once after the drawing, turns those notes into
 * cancelled and new requests; replies come back through Arrived, which checks the tile and stores
 * it for later frames. All limits and retry delays are counted in frames, bytes or requests, so
 * nothing here moves on unless EndFrame is called.
 */
#include "platform/ui/map_tiles.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/float_chars.hpp"

namespace rorizar {

namespace {

// Decoding a tile from disk costs about a millisecond; a frame does only a few, the rest wait
// for the next frames.
constexpr std::size_t kDiskReadsPerFrame = 3;

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop for ever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The address without its query: a tile service's key must not reach the log.
std::string WithoutQuery(const std::string& url) {
  return url.substr(0, url.find('?'));
}

// Tiles of different services never share a cache folder.
std::string FolderName(const std::string& addressTemplate) {
  std::uint64_t h = 1469598103934665603ull;
  // The hash must give the same result in every run: another start value or multiplier would
  // rename the folders and leave the tiles already cached unused.
  for (unsigned char c : addressTemplate) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  const auto [end, ec] = std::to_chars(text, text + 16, h, 16);
  (void)ec;
  return std::string(text, end);
}

}  // namespace

MapTileSettings MapTileSettings::FromSettings(const Settings& settings,
                                              const std::string& dataFolder) {
  MapTileSettings s;
  s.addressTemplate = settings.GetOr("tileAddress", "");
  if (s.addressTemplate.empty()) {
    s.addressTemplate = settings.GetOr("servAddress", "") + "/tiles/{z}/{x}/{y}.png";
  }
  s.attribution = settings.GetOr("tileAttribution", "");
  const std::string megabytes = settings.GetOr("tileCacheMegabytes", "64");
  double mb = 64;
  const auto [end, ec] = FloatFromChars(megabytes.data(), megabytes.data() + megabytes.size(), mb);
  // The whole text must be a number, so "64MB" falls back to 64. Writing the test as !(mb >= 0)
  // refuses NaN as well as negatives; 0 is valid and turns the disk cache off.
  if (ec != std::errc() || end != megabytes.data() + megabytes.size() || !(mb >= 0)) mb = 64;
  s.diskLimitBytes = static_cast<std::uint64_t>(mb * 1024 * 1024);
  if (!dataFolder.empty() && s.diskLimitBytes > 0) {
    s.cacheFolder = dataFolder + "/tiles/" + FolderName(s.addressTemplate);
  }
  return s;
}

std::string MapTiles::AddressOf(const std::string& addressTemplate, int zoom, int x, int y) {
  const bool web =
      addressTemplate.starts_with("http://") || addressTemplate.starts_with("https://");
  if (!web || addressTemplate.find("{z}") == std::string::npos ||
      addressTemplate.find("{x}") == std::string::npos ||
      addressTemplate.find("{y}") == std::string::npos) {
    return {};
  }
  std::string url = addressTemplate;
  ReplaceAll(url, "{z}", std::to_string(zoom));
  ReplaceAll(url, "{x}", std::to_string(x));
  ReplaceAll(url, "{y}", std::to_string(y));
  return url;
}

MapTiles::MapTiles(MapTileSettings settings, Http& http, Pictures& pictures, Log& log)
    : settings_(std::move(settings)), http_(http), pictures_(pictures), log_(log) {
  // Tile 0/0/0 is only a probe of the template. When it fails, Tile and EndFrame do nothing, so
  // Fetch never sends an empty address.
  if (AddressOf(settings_.addressTemplate, 0, 0, 0).empty()) {
    log_.Error("Map tiles: the tile address '" + WithoutQuery(settings_.addressTemplate) +
               "' is not an http(s) address with {z}, {x} and {y}; the map shows no tiles");
    usable_ = false;
  }
  if (usable_ && !settings_.cacheFolder.empty()) {
    disk_ =
        std::make_unique<MapTileDiskCache>(settings_.cacheFolder, settings_.diskLimitBytes, log_);
  }
}

MapTiles::~MapTiles() {
  *alive_ = false;
  for (auto& [key, request] : inFlight_) request.handle.Cancel();
}

namespace {

std::size_t BytesOf(const Picture& picture) {
  return picture.Pixels().size() * sizeof(std::uint32_t);
}

}  // namespace

// memory_ and ages_ hold the same keys, and each entry keeps the iterator of its place in ages_.
// Splicing moves that place to the front without invalidating the iterator. At 256 x 256 x 4 =
// 262144 bytes a tile, the default budget of 24 MB holds 96 tiles.
void MapTiles::Remember(const TileKey& key, std::shared_ptr<const Picture> picture) {
  auto it = memory_.find(key);
  if (it != memory_.end()) {
    memoryBytes_ -= BytesOf(*it->second.picture);
    memoryBytes_ += BytesOf(*picture);
    it->second.picture = std::move(picture);
    ages_.splice(ages_.begin(), ages_, it->second.age);
  } else {
    memoryBytes_ += BytesOf(*picture);
    ages_.push_front(key);
    memory_.emplace(key, Memory{std::move(picture), ages_.begin()});
  }
  // The tile just remembered stays, whatever the budget.
  while (memoryBytes_ > settings_.memoryBytes && memory_.size() > 1) {
    auto oldest = memory_.find(ages_.back());
    memoryBytes_ -= BytesOf(*oldest->second.picture);
    memory_.erase(oldest);
    ages_.pop_back();
  }
}

std::shared_ptr<const Picture> MapTiles::DecodeTile(const std::string& bytes, std::string& error) {
  const int side = std::max(settings_.tileSide, 1);
  // A tile claiming more pixels than a tile has is refused from its header alone.
  PictureFit fit;
  fit.maxBytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
  std::shared_ptr<const Picture> picture = pictures_.DecodeWithin(bytes, fit, error);
  if (!picture || picture->Empty()) return nullptr;
  // The byte limit alone does not settle the shape: 128 x 512 has as many pixels as 256 x 256, so
  // both sides are compared.
  if (picture->Width() != side || picture->Height() != side) {
    error = "a tile of " + std::to_string(picture->Width()) + " x " +
            std::to_string(picture->Height()) + " px, not " + std::to_string(side) + " x " +
            std::to_string(side);
    return nullptr;
  }
  return picture;
}

std::shared_ptr<const Picture> MapTiles::FromDisk(const TileKey& key) {
  if (!disk_) return nullptr;
  auto bytes = disk_->Read(key);
  if (!bytes) return nullptr;
  std::string error;
  std::shared_ptr<const Picture> picture = DecodeTile(*bytes, error);
  if (!picture) {
    log_.Warning("Map tiles: a damaged cached tile " + std::to_string(key.zoom) + "/" +
                 std::to_string(key.x) + "/" + std::to_string(key.y) + " was dropped (" + error +
                 ")");
    // After the drop Has answers false, and Tile has already noted the key, so this frame's
    // EndFrame can fetch the tile anew.
    disk_->Drop(key);
    return nullptr;
  }
  Remember(key, picture);
  return picture;
}

std::shared_ptr<const Picture> MapTiles::Tile(int zoom, int x, int y) {
  if (!usable_) return nullptr;
  const TileKey key{zoom, x, y};
  // Noted before any lookup, so that EndFrame keeps the request of a tile that is still drawn but
  // has not arrived.
  wanted_.push_back(key);
  if (auto it = memory_.find(key); it != memory_.end()) {
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return it->second.picture;
  }
  if (disk_ && diskReadsThisFrame_ < kDiskReadsPerFrame) {
    ++diskReadsThisFrame_;
    if (auto picture = FromDisk(key)) return picture;
  }
  return nullptr;
}

void MapTiles::EndFrame() {
  ++frame_;
  diskReadsThisFrame_ = 0;
  std::vector<TileKey> wanted;
  wanted.swap(wanted_);
  if (!usable_) return;
  // Tiles nobody draws now are not worth a connection: their requests are cancelled.
  const std::set<TileKey> drawn(wanted.begin(), wanted.end());
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    if (drawn.count(it->first)) {
      ++it;
      continue;
    }
    it->second.handle.Cancel();
    it = inFlight_.erase(it);
  }
  for (const TileKey& key : wanted) {
    // Keys are taken in the order they were drawn, so the tiles asked for first get the free
    // connections; the rest must be asked for again in a later frame.
    if (inFlight_.size() >= settings_.maxInFlight) break;
    if (memory_.count(key) || inFlight_.count(key)) continue;
    if (auto f = failedUntil_.find(key); f != failedUntil_.end()) {
      // A tile that failed at frame 1000 with a delay of 300 is skipped up to frame 1299 and may
      // be fetched again at 1300.
      if (frame_ < f->second) continue;
      failedUntil_.erase(f);
    }
    // A tile on disk is read by a coming frame, not fetched again.
    if (disk_ && disk_->Has(key)) continue;
    Fetch(key);
  }
}

void MapTiles::Fetch(const TileKey& key) {
  HttpRequest request;
  request.method = "GET";
  request.url = AddressOf(settings_.addressTemplate, key.zoom, key.x, key.y);
  request.headers.emplace_back("User-Agent", settings_.userAgent);
  // The key alone cannot tell two requests for one tile apart. If a tile is scrolled away and
  // back, its new request has a new id, and a late reply to the old one is ignored by Arrived.
  const std::uint64_t id = nextId_++;
  std::weak_ptr<bool> alive = alive_;
  HttpRequestHandle handle =
      http_.Send(std::move(request), [this, alive, key, id](HttpResponse response) {
        // Cancelled requests never call back; this guards a service that cannot cancel.
        if (auto a = alive.lock(); !a || !*a) return;
        Arrived(key, id, std::move(response));
      });
  inFlight_[key] = Request{id, std::move(handle)};
}

void MapTiles::Failed(const TileKey& key, const std::string& why) {
  failedUntil_[key] = frame_ + settings_.retryAfterFrames;
  // Only the first failure of a run is logged; healthy_ stays false until a tile decodes again, so
  // an outage does not fill the log.
  if (healthy_) {
    log_.Warning("Map tiles cannot be fetched from " + WithoutQuery(settings_.addressTemplate) +
                 " (" + why + "); the map's background shows where tiles are missing");
    healthy_ = false;
  }
}

void MapTiles::Arrived(const TileKey& key, std::uint64_t id, HttpResponse response) {
  auto it = inFlight_.find(key);
  if (it == inFlight_.end() || it->second.id != id) return;
  // Removed before the outcome is known, so a failed tile also frees its connection and can be
  // retried.
  inFlight_.erase(it);
  if (!response.Succeeded()) {
    Failed(key, response.error.empty() ? "no reply" : response.error);
    return;
  }
  std::string error;
  std::shared_ptr<const Picture> picture = DecodeTile(response.body, error);
  if (!picture) {
    Failed(key, "the tile does not decode: " + error);
    return;
  }
  if (!healthy_) {
    log_.Info("Map tiles are coming in again");
    healthy_ = true;
  }
  Remember(key, std::move(picture));
  // Stores the encoded bytes as they came, and only after they decoded to a tile of the right
  // size.
  if (disk_) disk_->Write(key, response.body);
}

}  // namespace rorizar
