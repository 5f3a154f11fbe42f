/*
 * Pictures sit in a list ordered by last use, and a map finds a list node by its address. Finding
 * or appending moves or puts a node at the front, so the back is where eviction starts. The byte
 * total changes only when a node is added or dropped.
 */
#include "backend/picture_cache.hpp"

#include <cstdint>
#include <iterator>
#include <utility>

namespace rorizar {

std::size_t PictureCache::BytesOf(const Picture* picture) {
  return picture == nullptr ? 0 : picture->Pixels().size() * sizeof(std::uint32_t);
}

const CachedImage* PictureCache::Find(std::string_view url) {
  auto it = index_.find(url);
  if (it == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &*it->second;
}

const CachedImage& PictureCache::Append(std::string url, std::shared_ptr<const Picture> picture) {
  if (auto it = index_.find(url); it != index_.end()) {
    entries_.splice(entries_.begin(), entries_, it->second);
    return *it->second;
  }
  entries_.emplace_front(std::move(url), std::move(picture));
  const auto entry = entries_.begin();
  // The key must view the string inside the node, since `url` has been moved from and ends with
  // this call.
  index_.emplace(std::string_view(entry->imgUrl), entry);
  bytes_ += BytesOf(entry->texture.get());
  DropLeastRecentlyUsed();
  return *entry;
}

void PictureCache::SetLimitBytes(std::size_t limitBytes) {
  limitBytes_ = limitBytes;
  DropLeastRecentlyUsed();
}

void PictureCache::DropLeastRecentlyUsed() {
  if (bytes_ <= limitBytes_ || entries_.size() <= 1) return;
  // The most recent entry stays whatever its size; so does every picture a view still holds,
  // since dropping it would free nothing.
  const auto newest = entries_.begin();
  for (auto it = std::prev(entries_.end()); bytes_ > limitBytes_ && it != newest;) {
    const auto older = std::prev(it);
    // A count of 1 is the entry's own reference; an entry without a picture counts 0 and goes too.
    if (it->texture.use_count() <= 1) {
      bytes_ -= BytesOf(it->texture.get());
      // Erased before the node, whose string this key views.
      index_.erase(std::string_view(it->imgUrl));
      entries_.erase(it);
    }
    it = older;
  }
}

}  // namespace rorizar
