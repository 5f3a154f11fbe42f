#pragma once

#include <cairo.h>

#include <cstddef>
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
//
// The surfaces are copies of pictures, so they are bounded in bytes too: past `limitBytes` the
// least recently drawn go at the end of the frame, except those the frame itself drew.
class PictureSurfaces {
 public:
  static constexpr std::size_t kDefaultLimitBytes = std::size_t{48} << 20;

  explicit PictureSurfaces(std::size_t limitBytes = kDefaultLimitBytes) : limitBytes_(limitBytes) {}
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
  std::size_t Bytes() const { return bytes_; }
  // Surfaces converted so far: work a frame does for a picture it had not drawn lately.
  std::uint64_t Made() const { return made_; }

  // A new surface holding the picture's pixels, tinted; the caller owns it.
  static cairo_surface_t* Convert(const Picture& picture, Color tint);

 private:
  struct Entry {
    std::weak_ptr<const Picture> picture;
    cairo_surface_t* surface = nullptr;
    std::uint64_t lastUsed = 0;
    std::size_t bytes = 0;
  };
  struct Key {
    const Picture* picture;
    std::uint32_t tint;
    int width;
    int height;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  void Erase(std::map<Key, Entry>::iterator it);

  std::map<Key, Entry> surfaces_;
  std::uint64_t frame_ = 0;
  std::size_t limitBytes_;
  std::size_t bytes_ = 0;
  std::uint64_t made_ = 0;
};

}  // namespace rorizar
