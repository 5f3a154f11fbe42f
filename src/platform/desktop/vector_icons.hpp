#pragma once

#include <cairo.h>

#include <string_view>
#include <vector>

#include "platform/ui/color.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/icon_paths.hpp"

namespace rorizar {

// The client's icons (platform/ui/icon_paths.hpp) drawn into the largest square that fits the
// rectangle (device pixels, y downward), in one colour. Returns false for an unknown name.
bool DrawIcon(cairo_t* cr, std::string_view name, const Rect& rect, Color color);

}  // namespace rorizar
