#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/records.hpp"
#include "platform/picture.hpp"

namespace rorizar {

// The downloaded promotion pictures under the exact addresses they were requested with. Their
// decoded pixels are held up to a budget: past it the least recently used pictures are dropped
// first, and a dropped picture is simply downloaded again when it is next asked for. A picture
// that a view still shows is never dropped: its memory stays in use whatever the cache does, so
// it counts against the budget, and asking for it again must not fetch a second copy. Addresses
// are compared as they are: case and a trailing "/" make different entries. When one address
// is appended twice (two downloads raced), the picture held first stays.
class PictureCache {
 public:
  static constexpr std::size_t kDefaultLimitBytes = std::size_t{128} << 20;

  explicit PictureCache(std::size_t limitBytes = kDefaultLimitBytes) : limitBytes_(limitBytes) {}
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The entry under exactly this address, or nullptr; found, it becomes the most recently used.
  // The pointer stays valid until the next Append or SetLimitBytes.
  const CachedImage* Find(std::string_view url);

  // Holds the picture as the most recently used, then drops the least recently used others that
  // nothing else holds until the rest fits the budget. The new entry itself is never dropped by
  // its own arrival, so a single picture over the budget still reaches the row that asked for it.
  const CachedImage& Append(std::string url, std::shared_ptr<const Picture> picture);

  void SetLimitBytes(std::size_t limitBytes);
  std::size_t LimitBytes() const { return limitBytes_; }

  // The decoded bytes held, by the cache and by the views that show its pictures: four per pixel.
  std::size_t Bytes() const { return bytes_; }
  std::size_t Size() const { return entries_.size(); }
  // Every entry, the most recently used first.
  const std::list<CachedImage>& Entries() const { return entries_; }

  static std::size_t BytesOf(const Picture* picture);

 private:
  void DropLeastRecentlyUsed();

  std::size_t limitBytes_;
  std::size_t bytes_ = 0;
  // The index keys view the addresses held by the entries; list nodes never move, so the views
  // stay valid until their entry is erased together with its key.
  std::list<CachedImage> entries_;
  std::unordered_map<std::string_view, std::list<CachedImage>::iterator> index_;
};

}  // namespace rorizar
