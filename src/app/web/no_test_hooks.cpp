#include "app/web/test_hooks.hpp"

namespace rorizar {

void InstallTestHooks(WebClientApp& /*app*/) {}

}  // namespace rorizar
