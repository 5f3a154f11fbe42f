/*
 * Turns the current state of a map view into draw steps: ground, tiles, markers and the
 * attribution, in that order, so that later ones lie on top. Everything is emitted between one
 * Clip and one Unclip, and without a tile source only the ground and markers are drawn.
 */
#include "platform/desktop/map_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rorizar {

namespace {

constexpr float kAttributionHeight = 16;
constexpr float kAttributionFont = 10;

// Tiles from the middle outward: the ones the customer looks at are fetched first.
void MiddleFirst(std::vector<MapView::VisibleTile>& tiles, const Rect& view) {
  const float cx = view.x + view.width / 2;
  const float cy = view.y + view.height / 2;
  auto distance = [&](const MapView::VisibleTile& t) {
    const float dx = t.rect.x + t.rect.width / 2 - cx;
    const float dy = t.rect.y + t.rect.height / 2 - cy;
    // The squared distance sorts the same way, so no root is needed.
    return dx * dx + dy * dy;
  };
  // Stable, so tiles equally far from the middle keep the order they came in.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

}  // namespace

void DrawMapView(MapView& map, MapTileSource* tiles, float scale, const EmitDrawStep& emit) {
  const Rect view = map.ViewRect();
  // Written as a negation so that a NaN size returns as well; leaving before the Clip keeps the
  // pair balanced.
  if (!(view.width > 0) || !(view.height > 0)) return;
  // Kept between frames: panning draws every frame and should not allocate.
  thread_local std::vector<MapView::VisibleTile> visible;
  thread_local std::vector<MapView::DrawnMarker> markers;

  emit(DrawOp::Kind::Clip, view);
  emit(DrawOp::Kind::Fill, view).color = kMapGround;
  if (tiles != nullptr) {
    map.VisibleTiles(visible);
    MiddleFirst(visible, view);
    for (const auto& t : visible) {
      std::shared_ptr<const Picture> picture = tiles->Tile(t.zoom, t.x, t.y);
      // A tile without a picture is skipped, and the ground colour shows in its place.
      if (!picture || picture->Empty()) continue;
      DrawOp& op = emit(DrawOp::Kind::Picture, t.rect);
      op.picture = std::move(picture);
      op.color = Color::Rgba(255, 255, 255);
    }
  }
  map.VisibleMarkers(markers);
  for (const auto& m : markers) {
    if (!m.picture || m.picture->Empty()) continue;
    DrawOp& op = emit(DrawOp::Kind::Picture, m.rect);
    op.picture = m.picture;
    op.color = Color::Rgba(255, 255, 255);
  }
  if (tiles != nullptr && !tiles->Attribution().empty()) {
    // At most 240 wide, in the top right corner: a view 600 wide at x 0 gets a box from 360 to
    // 600, with text from 364 to 596.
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
