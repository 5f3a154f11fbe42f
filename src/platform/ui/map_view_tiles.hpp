#pragma once

#include <memory>
#include <string>

#include "platform/picture.hpp"

namespace rorizar {

// Where the drawing of a map view takes its raster tiles from. Asking for a tile that is not at
// hand starts fetching it and answers null for now: the map draws its background there and the
// tile appears in a later frame. A frame asks for every tile it draws, so a tile that is no
// longer asked for (scrolled away, another zoom) need not be fetched any more.
class MapTileSource {
 public:
  virtual ~MapTileSource() = default;
  virtual std::shared_ptr<const Picture> Tile(int zoom, int x, int y) = 0;
  // The text the tile service asks to be shown with its tiles; empty for none.
  virtual const std::string& Attribution() const = 0;
};

}  // namespace rorizar
