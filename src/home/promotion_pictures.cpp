/*
 * Starts a picture load for each article and then each banner that has an address, and ignores the
 * pictures when they come.
 */
#include "home/promotion_pictures.hpp"

#include <memory>
#include <optional>
#include <string>

#include "backend/records.hpp"
#include "backend/web_handler.hpp"

namespace rorizar {
namespace {

void Prefetch(WebHandler& web, const std::optional<std::string>& address) {
  // The optional is tested first, since reading an absent address would be undefined.
  if (!address || address->empty()) return;
  web.LoadImageWrapper([](const std::shared_ptr<const Picture>&) {}, *address);
}

}  // namespace

void PrefetchPromotionPictures(WebHandler& web, const Stocks& stocks) {
  for (const Articles& article : stocks.articles) Prefetch(web, article.imgUrl);
  for (const Banner& banner : stocks.banners) Prefetch(web, banner.imgUrl);
}

}  // namespace rorizar
