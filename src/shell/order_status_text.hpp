#pragma once

#include <string>
#include <string_view>

#include "platform/localisation.hpp"

namespace rorizar {

// An order's status as the customer reads it. The service writes its statuses in Russian; an
// English session reads the ones the client knows in English, by the whole text or else by the
// status word in it. A text it does not know is shown as the service wrote it. Only the display
// changes: every decision on an order reads the service's own text.
std::string ShownOrderStatus(std::string_view status, Language language);

}  // namespace rorizar
