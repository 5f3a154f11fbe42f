#include "backend/picture_cache.hpp"

#include <utility>

namespace rorizar {

const CachedImage& PictureCache::Append(std::string url, std::shared_ptr<const Picture> picture) {
  CachedImage& entry = entries_.emplace_back(std::move(url), std::move(picture));
  // An address already present keeps pointing at its first entry.
  index_.try_emplace(std::string_view(entry.imgUrl), entries_.size() - 1);
  return entry;
}

}  // namespace rorizar
