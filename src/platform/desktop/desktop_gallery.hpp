#pragma once

#include "platform/gallery.hpp"

namespace rorizar {

// Until a file chooser is wired in, the desktop has no gallery: the pick is refused.
class DesktopGallery final : public Gallery {
 public:
  GalleryPermission PickImage(const std::string&, const std::string&, int,
                              std::function<void(std::optional<std::string>)>) override {
    return GalleryPermission::Denied;
  }
};

}  // namespace rorizar
