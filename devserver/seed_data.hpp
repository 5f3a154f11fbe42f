#pragma once

#include <optional>

#include "sqlite.hpp"

namespace rorizar::devserver {

// Fills a new database with the same cities, machines, tariffs, promotions and operator contacts on
// every run, so that a test or a screenshot can name a machine and find it again.
// With `machines`, that many machines are spread over the cities in turn instead of each city's
// own count, for trying the service and the client at the scale of a whole network.
void SeedDatabase(Connection& sql, std::optional<int> machines = std::nullopt);

}  // namespace rorizar::devserver
