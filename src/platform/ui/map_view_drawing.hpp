#pragma once

#include <functional>

#include "platform/ui/display_list.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/map_view_tiles.hpp"

namespace rorizar {

// Adds one drawing step and returns it for filling in; `layoutRect` is in root coordinates.
using EmitDrawStep = std::function<DrawOp&(DrawOp::Kind kind, const Rect& layoutRect)>;

// The drawing of a map view, clipped to its rectangle: a plain ground, the tiles the source has
// (the ground shows where one is missing or failed), the markers the zoom shows inside the view,
// bottom first, and the tile service's attribution in the lower right corner. Without a source
// only the ground and the markers are drawn.
// `scale`: device pixels per layout unit, for the text size.
void DrawMapView(MapView& map, MapTileSource* tiles, float scale, const EmitDrawStep& emit);

// The colour where no tile is drawn.
inline constexpr Color kMapGround = Color::Rgba(229, 225, 214);

}  // namespace rorizar
