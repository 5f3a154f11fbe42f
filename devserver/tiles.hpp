#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace rorizar::devserver {

struct TileAddress {
  int z = 0;
  int x = 0;
  int y = 0;
  friend auto operator<=>(const TileAddress&, const TileAddress&) = default;
};

inline constexpr int kTileSide = 256;
inline constexpr int kMaxTileZoom = 20;

// Reads the three parts of "/tiles/{z}/{x}/{y}.png": whole decimal numbers, z from 0 to 20,
// x and y inside the 2^z × 2^z grid. Nothing when any part is out of bounds or not a number.
std::optional<TileAddress> ParseTileAddress(std::string_view z, std::string_view x,
                                            std::string_view y);

// What a tile shows at a pixel, as the same world is drawn at every zoom: land, water areas
// (lakes, a coast and rivers of one fixed noise field), and from city zooms on a street grid.
enum class Ground { Land, Water, Road, Street };
Ground GroundAt(const TileAddress& tile, int px, int py);

// The tile as RGB bytes, rows from the top; deterministic for its address.
std::vector<unsigned char> PaintTile(const TileAddress& tile);
// The tile as a PNG file; throws std::runtime_error when the encoder fails.
std::vector<unsigned char> RenderTilePng(const TileAddress& tile);

// Tiles drawn once and kept, the most recently asked-for ones, up to a count.
class TileCache {
 public:
  explicit TileCache(std::size_t capacity = 2048) : capacity_(capacity) {}
  std::shared_ptr<const std::vector<unsigned char>> Get(const TileAddress& tile);
  std::size_t Size() const;

 private:
  struct Entry {
    std::shared_ptr<const std::vector<unsigned char>> png;
    std::list<TileAddress>::iterator age;
  };
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::map<TileAddress, Entry> entries_;
  std::list<TileAddress> ages_;  // most recent first
};

}  // namespace rorizar::devserver
