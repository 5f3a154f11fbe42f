/*
 * Pairs a list ordered by use with an index from address to list node. A hit or an append puts the
 * entry at the front; eviction takes from the back. A running byte total spares the budget check a
 * walk over the pictures.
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
  // Splicing relinks the node without moving it, so the iterator in index_ stays valid.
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
  // The key views the node's own string, because url was moved from.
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
  // The most recent entry stays whatever its size.
  while (bytes_ > limitBytes_ && entries_.size() > 1) {
    const auto last = std::prev(entries_.end());
    bytes_ -= BytesOf(last->texture.get());
    // Goes before the node, whose string the key views.
    index_.erase(std::string_view(last->imgUrl));
    entries_.erase(last);
  }
}

}  // namespace rorizar
