#include "tiles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "pictures.hpp"

namespace rorizar::devserver {

namespace {

bool WholeNumber(std::string_view text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A fixed hash of a lattice point: the same world on every run and every machine.
double Lattice(std::int64_t ix, std::int64_t iy, std::uint32_t octave) {
  std::uint64_t h = static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full ^
                    (std::uint64_t{octave} + 1) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Value noise at world position (u, v) in 0 … 1, with 2^level cells across the world.
double Noise(double u, double v, int level) {
  const double n = std::ldexp(1.0, level);
  const double fx = u * n;
  const double fy = v * n;
  const auto ix = static_cast<std::int64_t>(std::floor(fx));
  const auto iy = static_cast<std::int64_t>(std::floor(fy));
  const double tx = Smooth(fx - static_cast<double>(ix));
  const double ty = Smooth(fy - static_cast<double>(iy));
  const auto o = static_cast<std::uint32_t>(level);
  const double a = Lattice(ix, iy, o);
  const double b = Lattice(ix + 1, iy, o);
  const double c = Lattice(ix, iy + 1, o);
  const double d = Lattice(ix + 1, iy + 1, o);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Water where a sum of noise octaves is low. Octaves finer than a few pixels of this zoom are
// left out, so that a far view shows areas rather than speckle.
bool Water(double u, double v, int zoom) {
  double sum = 0;
  double weight = 0.5;
  double total = 0;
  for (int level = 6; level <= 17 && level <= zoom + 6; ++level) {
    sum += Noise(u, v, level) * weight;
    total += weight;
    weight *= 0.62;
  }
  if (total > 0 && sum / total < 0.36) return true;
  // Rivers: a thin band along one level line of a coarse field, from the zooms where it is wider
  // than a pixel.
  if (zoom >= 9) {
    const double f = Noise(u, v, 10) * 0.75 + Noise(u, v, 13) * 0.25;
    if (std::abs(f - 0.5) < 0.012) return true;
  }
  return false;
}

// Distance in pixels from a world position to the nearest line of a grid with `spacing`
// (world units), at `pixelsPerWorld`.
double GridDistance(double u, double spacing, double pixelsPerWorld) {
  const double t = u / spacing;
  return std::abs(t - std::round(t)) * spacing * pixelsPerWorld;
}

}  // namespace

std::optional<TileAddress> ParseTileAddress(std::string_view z, std::string_view x,
                                            std::string_view y) {
  TileAddress t;
  if (!WholeNumber(z, t.z) || !WholeNumber(x, t.x) || !WholeNumber(y, t.y)) return std::nullopt;
  if (t.z < 0 || t.z > kMaxTileZoom) return std::nullopt;
  const std::int64_t side = std::int64_t{1} << t.z;
  if (t.x < 0 || t.x >= side || t.y < 0 || t.y >= side) return std::nullopt;
  return t;
}

Ground GroundAt(const TileAddress& tile, int px, int py) {
  const double pixelsPerWorld = std::ldexp(static_cast<double>(kTileSide), tile.z);
  const double u = (static_cast<double>(tile.x) * kTileSide + px + 0.5) / pixelsPerWorld;
  const double v = (static_cast<double>(tile.y) * kTileSide + py + 0.5) / pixelsPerWorld;
  if (Water(u, v, tile.z)) return Ground::Water;
  // Roads every 2^-13 of the world (some 5 km at the equator) from zoom 10, streets every 2^-16
  // (some 600 m) from zoom 13, lanes every 2^-18 from zoom 15.
  if (tile.z >= 10) {
    const double s = std::ldexp(1.0, -13);
    const double half = tile.z >= 14 ? 3.0 : 1.5;
    if (GridDistance(u, s, pixelsPerWorld) < half || GridDistance(v, s, pixelsPerWorld) < half) {
      return Ground::Road;
    }
  }
  if (tile.z >= 13) {
    const double s = std::ldexp(1.0, tile.z >= 15 ? -18 : -16);
    const double half = tile.z >= 17 ? 2.5 : 1.0;
    if (GridDistance(u, s, pixelsPerWorld) < half || GridDistance(v, s, pixelsPerWorld) < half) {
      return Ground::Street;
    }
  }
  return Ground::Land;
}

std::vector<unsigned char> PaintTile(const TileAddress& tile) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(kTileSide) * kTileSide * 3);
  for (int py = 0; py < kTileSide; ++py) {
    for (int px = 0; px < kTileSide; ++px) {
      unsigned char* p = &rgb[(static_cast<std::size_t>(py) * kTileSide + px) * 3];
      switch (GroundAt(tile, px, py)) {
        case Ground::Land:
          p[0] = 238, p[1] = 236, p[2] = 226;
          break;
        case Ground::Water:
          p[0] = 166, p[1] = 206, p[2] = 227;
          break;
        case Ground::Road:
          p[0] = 250, p[1] = 206, p[2] = 146;
          break;
        case Ground::Street:
          p[0] = 255, p[1] = 255, p[2] = 255;
          break;
      }
    }
  }
  return rgb;
}

std::vector<unsigned char> RenderTilePng(const TileAddress& tile) {
  return EncodeRgbPng(kTileSide, kTileSide, PaintTile(tile));
}

std::shared_ptr<const std::vector<unsigned char>> TileCache::Get(const TileAddress& tile) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(tile);
    if (it != entries_.end()) {
      ages_.splice(ages_.begin(), ages_, it->second.age);
      return it->second.png;
    }
  }
  // Drawn outside the lock: other tiles are served meanwhile. Two requests for the same new
  // tile may both draw it; the result is the same.
  auto png = std::make_shared<const std::vector<unsigned char>>(RenderTilePng(tile));
  std::lock_guard lock(mutex_);
  auto it = entries_.find(tile);
  if (it != entries_.end()) return it->second.png;
  ages_.push_front(tile);
  entries_.emplace(tile, Entry{png, ages_.begin()});
  while (entries_.size() > capacity_) {
    entries_.erase(ages_.back());
    ages_.pop_back();
  }
  return png;
}

std::size_t TileCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace rorizar::devserver
