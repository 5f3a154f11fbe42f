#pragma once

#include <httplib.h>

#include <string>

#include "http_routes.hpp"
#include "options.hpp"

namespace rorizar::devserver {

// The client's web build under /app/, from the API's own origin: the page and the API share one
// origin, so no request of the client's is cross-origin. Nothing is registered without
// `webFolder`. Returns why the folder cannot be served, or an empty text.
std::string AddWebAppEndpoints(httplib::Server& server, Router& router,
                               const ServerOptions& options);

// Whether a file name carries a content hash ("app.3f9a1c0e.js", "main-4b1f0c9ad2.wasm"): such
// a file never changes under its name, and browsers may keep it for good.
bool IsHashedName(const std::string& name);

// The content type a browser needs for a file of the web build, by its extension.
std::string WebContentType(const std::string& name);

}  // namespace rorizar::devserver
