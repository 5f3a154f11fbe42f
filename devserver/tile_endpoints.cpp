#include "endpoints.hpp"
#include "tiles.hpp"

namespace rorizar::devserver {

// The map's raster tiles, drawn here so that the client shows a map with no outside network.
// Tiles are public, like any tile service's, and fetched without the service's token.
void AddTileEndpoints(Router& router) {
  auto cache = std::make_shared<TileCache>();
  router.Get(R"(/tiles/([^/]{1,16})/([^/]{1,16})/([^/]{1,16})\.png)", Access::Anyone,
             [cache](Call& call) {
               const auto tile =
                   ParseTileAddress(call.request.matches[1].str(), call.request.matches[2].str(),
                                    call.request.matches[3].str());
               if (!tile)
                 throw HttpError(400, "no such tile: z is 0 to 20, x and y inside the grid");
               const auto png = cache->Get(*tile);
               call.response.status = 200;
               call.response.set_content(reinterpret_cast<const char*>(png->data()), png->size(),
                                         "image/png");
               call.response.set_header("Cache-Control", "public, max-age=86400");
             });
}

}  // namespace rorizar::devserver
