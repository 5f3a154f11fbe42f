#pragma once

#include <cairo.h>

#include <string>

#include "platform/picture.hpp"

namespace rorizar {

// Pictures the client draws for itself rather than ship art: the map's digit sheet, the group
// marker that counts are drawn into, the machine marker and the own-position marker. They are
// drawn with Cairo and DejaVu, and written out as PNG into the layout's assets.

// The digit sheet: 5 columns and 2 rows of equal cells, the upper row holding 1 2 3 4 5 and the
// lower row 6 7 8 9 0, white digits whose alpha is their coverage on a transparent ground.
cairo_surface_t* DrawDigitSheet(int cellWidth, int cellHeight);
// A round green group marker with a white rim, transparent around it.
cairo_surface_t* DrawGroupMarker(int size);
// A dark-blue map pin with a water drop.
cairo_surface_t* DrawMachineMarker(int width, int height);
// A blue dot with a white rim and a soft halo.
cairo_surface_t* DrawUserMarker(int size);

// A surface's pixels as a picture (un-premultiplied ARGB, rows bottom-up).
Picture ToPicture(cairo_surface_t* surface);

// Writes digits.png, group_marker.png, machine_marker.png and user_marker.png into `folder`.
bool WriteDrawnAssets(const std::string& folder, std::string& error);

}  // namespace rorizar
