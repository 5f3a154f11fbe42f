#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue_store.hpp"

namespace rorizar::devserver {

// Promotion pictures are drawn from their recipe the first time they are asked for and kept:
// seeding stays fast, and every later request is a copy.
class PictureCache {
 public:
  struct Entry {
    std::string contentType;
    std::vector<unsigned char> bytes;
  };

  explicit PictureCache(CatalogueStore& catalogue) : catalogue_(catalogue) {}

  // Null when no picture has that name.
  std::shared_ptr<const Entry> Find(const std::string& name);

 private:
  CatalogueStore& catalogue_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace rorizar::devserver
