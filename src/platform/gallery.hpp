#pragma once

#include <functional>
#include <optional>
#include <string>

namespace rorizar {

enum class GalleryPermission { Denied, Granted, ShouldAsk };

class Gallery {
 public:
  virtual ~Gallery() = default;
  // Answers at once with the permission outcome; later calls `picked` once, in the completions
  // step, with the picked file's path or with nothing when the customer cancels.
  virtual GalleryPermission PickImage(const std::string& title, const std::string& contentType,
                                      int maxSize,
                                      std::function<void(std::optional<std::string>)> picked) = 0;
  virtual void DeliverCompletions() {}
};

}  // namespace rorizar
