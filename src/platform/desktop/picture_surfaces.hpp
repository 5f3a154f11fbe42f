#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/picture.hpp"
#include "platform/ui/color.hpp"

namespace rorizar {

// Cairo surfaces of the pictures on screen, converted once: rows flipped to top-down, alpha
// premultiplied, tinted by the element's colour. Pictures are shared and never change once made,
// so a picture's address identifies its pixels for as long as the picture lives; the cache holds
// a weak reference to tell a reused address from the same picture.
class PictureSurfaces {
 public:
  PictureSurfaces() = default;
  ~PictureSurfaces();
  PictureSurfaces(const PictureSurfaces&) = delete;
  PictureSurfaces& operator=(const PictureSurfaces&) = delete;

  // The surface of `picture` tinted by `tint`; owned by the cache, valid until the next EndFrame.
  cairo_surface_t* Get(const std::shared_ptr<const Picture>& picture, Color tint);
  void EndFrame();
  std::size_t Size() const { return surfaces_.size(); }

  // A new surface holding the picture's pixels, tinted; the caller owns it.
  static cairo_surface_t* Convert(const Picture& picture, Color tint);

 private:
  struct Entry {
    std::weak_ptr<const Picture> picture;
    cairo_surface_t* surface = nullptr;
    std::uint64_t lastUsed = 0;
  };
  using Key = std::pair<const Picture*, std::uint32_t>;
  std::map<Key, Entry> surfaces_;
  std::uint64_t frame_ = 0;
};

}  // namespace rorizar
