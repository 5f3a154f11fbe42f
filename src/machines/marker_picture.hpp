#pragma once

#include <memory>

#include "platform/ui/map_view_texture.hpp"

namespace rorizar {

// `texture`'s applied picture brought down so that its longer side is `maxSide` pixels, its
// proportions kept; a texture that already fits (or a `maxSide` below 1) comes back as it is.
//
// Group markers each carry their own picture, one per count, and the map draws them at a small
// fraction of the artwork's size: kept at the drawn size they cost a quarter of the memory, and
// the renderer copies them as they are instead of scaling each one the first time it shows.
// Each pixel is the average of those it covers weighted by their opacity, so the see-through
// pixels around a round image do not darken its rim.
std::shared_ptr<Texture> ShrunkTexture(const std::shared_ptr<Texture>& texture, int maxSide);

}  // namespace rorizar
