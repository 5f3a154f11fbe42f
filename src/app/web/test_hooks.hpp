#pragma once

#include "app/web/web_client_app.hpp"

namespace rorizar {

// What a test build of the browser client adds once the client has started: the page's way to
// play a script in it. The customer's build links the version that adds nothing, so that no link
// can make its client tap anything.
void InstallTestHooks(WebClientApp& app);

}  // namespace rorizar
