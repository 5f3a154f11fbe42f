#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/records.hpp"
#include "platform/picture.hpp"

namespace rorizar {

// The downloaded promotion pictures, under the exact addresses they were requested with, for
// the whole run. Entries are kept in the order they were appended and never removed or
// replaced; when one address was appended twice (two downloads raced), look-ups give the first.
// Addresses are compared as they are: case and a trailing "/" make different entries.
class PictureCache {
 public:
  PictureCache() = default;
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The first entry appended under exactly this address, or nullptr.
  const CachedImage* Find(std::string_view url) const {
    auto it = index_.find(url);
    return it == index_.end() ? nullptr : &entries_[it->second];
  }

  const CachedImage& Append(std::string url, std::shared_ptr<const Picture> picture);

  // Every entry, in insertion order, duplicates included.
  const std::deque<CachedImage>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }

 private:
  // The index keys view the addresses held by the entries; a deque never moves its elements
  // when it grows at the end, so the views stay valid.
  std::deque<CachedImage> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace rorizar
