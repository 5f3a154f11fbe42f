#pragma once

#include <memory>

#include "platform/desktop/desktop_web_page.hpp"

namespace rorizar {

// A page on WebKitGTK: a borderless GTK window laid over the client's screen. Part of the
// toolkit module; GTK must be initialised.
std::unique_ptr<DesktopWebPage> MakeWebKitPage(std::shared_ptr<WebPagesShared> shared);

}  // namespace rorizar
