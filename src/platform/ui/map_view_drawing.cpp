#include "platform/ui/map_view_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rorizar {

namespace {

constexpr float kAttributionHeight = 16;
constexpr float kAttributionFont = 10;

// Tiles from the middle outward: the ones the customer looks at are fetched first. They are
// still drawn row by row, an order a pan does not change, so that a panned frame draws the
// same steps as the last one, only moved.
void MiddleFirst(const std::vector<MapView::VisibleTile>& tiles, const Rect& view,
                 std::vector<std::size_t>& order) {
  const float cx = view.x + view.width / 2;
  const float cy = view.y + view.height / 2;
  auto distance = [&](std::size_t i) {
    const float dx = tiles[i].rect.x + tiles[i].rect.width / 2 - cx;
    const float dy = tiles[i].rect.y + tiles[i].rect.height / 2 - cy;
    return dx * dx + dy * dy;
  };
  order.resize(tiles.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
}

// Whether the tiles reach every edge of the view (they are whole rows and columns of the grid).
bool CoversView(const std::vector<MapView::VisibleTile>& tiles, const Rect& view) {
  float x0 = tiles.front().rect.x, y0 = tiles.front().rect.y;
  float x1 = x0 + tiles.front().rect.width, y1 = y0 + tiles.front().rect.height;
  for (const auto& t : tiles) {
    x0 = std::min(x0, t.rect.x);
    y0 = std::min(y0, t.rect.y);
    x1 = std::max(x1, t.rect.x + t.rect.width);
    y1 = std::max(y1, t.rect.y + t.rect.height);
  }
  return x0 <= view.x && y0 <= view.y && x1 >= view.x + view.width && y1 >= view.y + view.height;
}

}  // namespace

void DrawMapView(MapView& map, MapTileSource* tiles, float scale, const EmitDrawStep& emit) {
  const Rect view = map.ViewRect();
  if (!(view.width > 0) || !(view.height > 0)) return;
  // Kept between frames: panning draws every frame and should not allocate.
  thread_local std::vector<MapView::VisibleTile> visible;
  thread_local std::vector<MapView::DrawnMarker> markers;
  thread_local std::vector<std::shared_ptr<const Picture>> tilePictures;
  thread_local std::vector<std::size_t> order;

  emit(DrawOp::Kind::Clip, view);
  bool missing = true;
  tilePictures.clear();
  if (tiles != nullptr) {
    map.VisibleTiles(visible);
    MiddleFirst(visible, view, order);
    missing = visible.empty() || !CoversView(visible, view);
    tilePictures.resize(visible.size());
    for (std::size_t i : order) {
      const auto& t = visible[i];
      std::shared_ptr<const Picture> picture = tiles->Tile(t.zoom, t.x, t.y);
      if (!picture || picture->Empty()) {
        missing = true;
        picture.reset();
      }
      tilePictures[i] = std::move(picture);
    }
  }
  // The ground shows where a tile is missing or failed, and beyond the world's edge; when every
  // tile is at hand it is left out, which saves painting the whole panel twice a frame.
  if (missing) emit(DrawOp::Kind::Fill, view).color = kMapGround;
  for (std::size_t i = 0; i < tilePictures.size(); ++i) {
    if (!tilePictures[i]) continue;
    DrawOp& op = emit(DrawOp::Kind::Picture, visible[i].rect);
    op.picture = std::move(tilePictures[i]);
    op.color = Color::Rgba(255, 255, 255);
    op.flags = DrawOp::kMoves;
  }
  map.VisibleMarkers(markers);
  for (const auto& m : markers) {
    if (!m.picture || m.picture->Empty()) continue;
    DrawOp& op = emit(DrawOp::Kind::Picture, m.rect);
    op.picture = m.picture;
    op.color = Color::Rgba(255, 255, 255);
    op.flags = DrawOp::kMoves;
  }
  if (tiles != nullptr && !tiles->Attribution().empty()) {
    const float width = std::min(view.width, 240.0f);
    const Rect box{view.x + view.width - width, view.y, width, kAttributionHeight};
    emit(DrawOp::Kind::Fill, box).color = Color::Rgba(255, 255, 255, 190);
    const Rect text{box.x + 4, box.y, box.width - 8, box.height};
    DrawOp& op = emit(DrawOp::Kind::Text, text);
    op.text = tiles->Attribution();
    op.color = Color::Rgba(60, 64, 72);
    op.flags = DrawOp::kAlignRight;
    op.fontSize = kAttributionFont * scale;
  }
  emit(DrawOp::Kind::Unclip, view);
}

}  // namespace rorizar
