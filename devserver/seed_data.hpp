#pragma once

#include "sqlite.hpp"

namespace rorizar::devserver {

// Fills a new database with the same cities, machines, tariffs, promotions and operator contacts on
// every run, so that a test or a screenshot can name a machine and find it again.
void SeedDatabase(Connection& sql);

}  // namespace rorizar::devserver
