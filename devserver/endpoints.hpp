#pragma once

#include "http_routes.hpp"

namespace rorizar::devserver {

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
