#pragma once

#include <memory>

#include "platform/desktop/desktop_gallery.hpp"

namespace rorizar {

// GTK's native file chooser, filtered to pictures. Part of the toolkit module; GTK must be
// initialised.
std::unique_ptr<FileChooser> MakeGtkFileChooser();

}  // namespace rorizar
