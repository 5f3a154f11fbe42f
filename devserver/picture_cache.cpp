#include "picture_cache.hpp"

namespace rorizar::devserver {

std::shared_ptr<const PictureCache::Entry> PictureCache::Find(const std::string& name) {
  {
    std::lock_guard guard(mutex_);
    if (auto found = entries_.find(name); found != entries_.end()) return found->second;
  }
  const auto recipe = catalogue_.Picture(name);
  if (!recipe) return nullptr;
  // Drawn outside the lock: two first requests may both draw it, and both get the same bytes.
  auto entry =
      std::make_shared<const Entry>(Entry{ContentTypeOf(recipe->format), RenderPicture(*recipe)});
  std::lock_guard guard(mutex_);
  return entries_.emplace(name, std::move(entry)).first->second;
}

}  // namespace rorizar::devserver
