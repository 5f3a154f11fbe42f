#pragma once

#include <optional>
#include <string>

#include "http_routes.hpp"

namespace rorizar::devserver {

// The phone's digits; the usual separators of a typed number are allowed and dropped. Nothing
// for any other text, or for fewer than 5 or more than 15 digits.
std::optional<std::string> PhoneDigits(const std::string& typed);

// Each group registers its routes on the client's default paths.
void AddSignInEndpoints(Router& router);
void AddAccountEndpoints(Router& router);
void AddCatalogueEndpoints(Router& router);
void AddPurchaseEndpoints(Router& router);
void AddCardEndpoints(Router& router);
// The map's raster tiles.
void AddTileEndpoints(Router& router);
// Switches for tests and demos: faults and broken machines.
void AddAdminEndpoints(Router& router);

}  // namespace rorizar::devserver
