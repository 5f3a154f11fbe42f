#include "platform/desktop/picture_surfaces.hpp"

#include <algorithm>
#include <iterator>

namespace rorizar {

namespace {

// A surface last used at frame 10 survives frame 100 and goes at frame 101.
constexpr std::uint64_t kKeepFrames = 90;

// Serves only as part of the cache key; opaque (41, 209, 36) becomes 0xFF29D124.
std::uint32_t Pack(Color c) {
  return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
         std::uint32_t{c.b};
}

}  // namespace

PictureSurfaces::~PictureSurfaces() {
  for (auto& [key, entry] : surfaces_) cairo_surface_destroy(entry.surface);
}

cairo_surface_t* PictureSurfaces::Convert(const Picture& picture, Color tint) {
  const int w = picture.Width();
  const int h = picture.Height();
  const auto& pixels = picture.Pixels();
  // A picture without a see-through pixel (a map tile, a photo) is kept without alpha: drawing
  // it is then a copy of its pixels rather than a blend of each with what lies below. The test
  // is one AND over every pixel, which the compiler runs many pixels at a time: tiles arrive
  // while the map is dragged, and converting them is work of the frame that shows them.
  std::uint32_t all = 0xFFFFFFFFu;
  for (std::uint32_t p : pixels) all &= p;
  const bool opaque = tint.a == 255 && (all >> 24) == 0xFF;
  const bool untinted = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  cairo_surface_t* surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint32_t tr = tint.r, tg = tint.g, tb = tint.b, ta = tint.a;
  for (int y = 0; y < h; ++y) {
    // Pictures keep their bottom row first; cairo wants the top row first.
    const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(h - 1 - y) * w;
    auto* dst = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    if (opaque && untinted) {
      // Premultiplying by full alpha changes nothing.
      std::copy(src, src + w, dst);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x];
      if (untinted) {
        // The same sums as below with every tint factor 255/255, without the divisions.
        const std::uint32_t a = p >> 24;
        if (a == 0xFF) {
          dst[x] = p;
        } else if (a == 0) {
          dst[x] = 0;
        } else {
          dst[x] = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) |
                   ((((p >> 8) & 0xFF) * a / 255) << 8) | ((p & 0xFF) * a / 255);
        }
        continue;
      }
      const std::uint32_t a = ((p >> 24) & 0xFF) * ta / 255;
      const std::uint32_t r = ((p >> 16) & 0xFF) * tr / 255 * a / 255;
      const std::uint32_t g = ((p >> 8) & 0xFF) * tg / 255 * a / 255;
      const std::uint32_t b = (p & 0xFF) * tb / 255 * a / 255;
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

namespace {

cairo_surface_t* Scaled(cairo_surface_t* source, int fromW, int fromH, int width, int height) {
  cairo_surface_t* out =
      cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, static_cast<double>(width) / fromW, static_cast<double>(height) / fromH);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

}  // namespace

cairo_surface_t* PictureSurfaces::Get(const std::shared_ptr<const Picture>& picture, Color tint,
                                      int width, int height) {
  const Key key{picture.get(), Pack(tint), width, height};
  auto it = surfaces_.find(key);
  if (it != surfaces_.end()) {
    if (it->second.picture.lock() == picture) {
      it->second.lastUsed = frame_;
      return it->second.surface;
    }
    // The address now belongs to another picture.
    Erase(it);
  }
  ++made_;
  cairo_surface_t* converted = Convert(*picture, tint);
  if (width != picture->Width() || height != picture->Height()) {
    cairo_surface_t* scaled = Scaled(converted, picture->Width(), picture->Height(), width, height);
    cairo_surface_destroy(converted);
    converted = scaled;
  }
  const std::size_t bytes =
      static_cast<std::size_t>(cairo_image_surface_get_stride(converted)) *
      static_cast<std::size_t>(std::max(cairo_image_surface_get_height(converted), 0));
  Entry entry{picture, converted, frame_, bytes};
  bytes_ += bytes;
  cairo_surface_t* surface = entry.surface;
  surfaces_.emplace(key, std::move(entry));
  return surface;
}

void PictureSurfaces::Erase(std::map<Key, Entry>::iterator it) {
  bytes_ -= it->second.bytes;
  cairo_surface_destroy(it->second.surface);
  surfaces_.erase(it);
}

void PictureSurfaces::EndFrame() {
  const std::uint64_t drawn = frame_;
  ++frame_;
  for (auto it = surfaces_.begin(); it != surfaces_.end();) {
    const auto next = std::next(it);
    if (it->second.picture.expired() || frame_ - it->second.lastUsed > kKeepFrames) Erase(it);
    it = next;
  }
  while (bytes_ > limitBytes_) {
    auto oldest = surfaces_.end();
    for (auto it = surfaces_.begin(); it != surfaces_.end(); ++it) {
      if (it->second.lastUsed == drawn) continue;
      if (oldest == surfaces_.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    }
    if (oldest == surfaces_.end()) break;
    Erase(oldest);
  }
}

}  // namespace rorizar
