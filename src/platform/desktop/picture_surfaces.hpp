#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>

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

  // The surface of `picture` tinted by `tint` and scaled to `width` × `height` pixels; owned by
  // the cache, valid until the next EndFrame. Scaling once here, with a good filter, keeps every
  // later frame to a plain copy.
  cairo_surface_t* Get(const std::shared_ptr<const Picture>& picture, Color tint, int width,
                       int height);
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
  struct Key {
    const Picture* picture;
    std::uint32_t tint;
    int width;
    int height;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  std::map<Key, Entry> surfaces_;
  std::uint64_t frame_ = 0;
};

}  // namespace rorizar
