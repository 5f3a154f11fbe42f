#include "pictures.hpp"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace rorizar::devserver {

namespace {

constexpr int kJpegQuality = 88;
// The client fits a photo into 6000 pixels on its longer side before sending it; anything larger
// was not sent by it. The pixel bound is the fitted photo's largest, a square.
constexpr int kLargestSide = 6000;
constexpr std::int64_t kMostPixels = static_cast<std::int64_t>(kLargestSide) * kLargestSide;

// Releases the TurboJPEG handle on every way out, early returns and exceptions included.
struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// For 0xRRGGBB a shift of 16 gives red, 8 green and 0 blue: 0x1E88E5 shifted by 8 gives 0x88.
unsigned char Channel(std::uint32_t rgb, int shift) {
  return static_cast<unsigned char>((rgb >> shift) & 0xFF);
}

// Three bytes per pixel, top row first.
std::vector<unsigned char> Pixels(const PictureRecipe& recipe) {
  const int w = recipe.width;
  const int h = recipe.height;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  // The largest x + y, so that t runs from 0 in the top left corner to 1 in the bottom right. The
  // lower bound of 1 avoids dividing by zero for a single pixel.
  const double span = std::max(1, w + h - 2);
  for (int y = 0; y < h; ++y) {
    // The middle fifth of the rows: a height of 240 gives rows 96 to 143.
    const bool band = y >= h * 2 / 5 && y < h * 3 / 5;
    for (int x = 0; x < w; ++x) {
      const double t = (x + y) / span;
      auto* px = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        double value = Channel(recipe.fromRgb, shift) * (1 - t) + Channel(recipe.toRgb, shift) * t;
        // Moves the channel 35% of the way to white: 100 becomes 154.25 and is stored as 154.
        if (band) value = value + (255 - value) * 0.35;
        px[c] = static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
      }
    }
  }
  return rgb;
}

std::vector<unsigned char> EncodeJpeg(const PictureRecipe& recipe,
                                      const std::vector<unsigned char>& rgb) {
  TjHandle handle(tjInitCompress());
  if (!handle) throw std::runtime_error("jpeg: cannot start the encoder");
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A row pitch of 0 means rows without padding, as Pixels lays them out. The null buffer makes
  // the library allocate the output, which must go back through tjFree on both paths.
  if (tjCompress2(handle.get(), rgb.data(), recipe.width, 0, recipe.height, TJPF_RGB, &buffer,
                  &size, TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT) != 0) {
    std::string message = tjGetErrorStr2(handle.get());
    tjFree(buffer);
    throw std::runtime_error("jpeg: " + message);
  }
  std::vector<unsigned char> out(buffer, buffer + size);
  tjFree(buffer);
  return out;
}

}  // namespace

// The caller must pass width * height * 3 bytes, since the row stride of 0 used below means
// tightly packed rows.
std::vector<unsigned char> EncodeRgbPng(int width, int height,
                                        const std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no memory to write to, this call only works out the size; the second one writes the file.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("png: ") + image.message);
  }
  std::vector<unsigned char> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("png: ") + image.message);
  }
  out.resize(size);
  return out;
}

std::vector<unsigned char> RenderPicture(const PictureRecipe& recipe) {
  // Bounds the pixel buffer: 4096 by 4096 at three bytes is about 50 MB.
  if (recipe.width <= 0 || recipe.height <= 0 || recipe.width > 4096 || recipe.height > 4096) {
    throw std::runtime_error("picture size out of range");
  }
  const auto rgb = Pixels(recipe);
  return recipe.format == PictureFormat::Png ? EncodeRgbPng(recipe.width, recipe.height, rgb)
                                             : EncodeJpeg(recipe, rgb);
}

const char* ContentTypeOf(PictureFormat format) {
  return format == PictureFormat::Png ? "image/png" : "image/jpeg";
}

JpegCheck CheckJpeg(std::string_view bytes) {
  JpegCheck check;
  if (bytes.empty()) {
    check.problem = "empty picture";
    return check;
  }
  TjHandle handle(tjInitDecompress());
  if (!handle) {
    check.problem = "cannot start the decoder";
    return check;
  }
  // The header alone: the decoder sizes its buffers by the dimensions written there, so a small
  // file that claims a huge picture costs nothing until it is decoded, and it is never decoded.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (bytes.size() < 4 || data[0] != 0xFF || data[1] != 0xD8 ||
      tjDecompressHeader3(handle.get(), data, bytes.size(), &width, &height, &subsampling,
                          &colourspace) != 0) {
    check.problem = "not a JPEG picture";
    return check;
  }
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
      static_cast<std::int64_t>(width) * height > kMostPixels) {
    check.problem = "picture larger than " + std::to_string(kLargestSide) + " pixels on a side";
    return check;
  }
  // A cut-off upload lacks the end marker. The two bytes cannot appear inside the coded data,
  // where every 0xFF byte is followed by a zero or a restart marker.
  if (data[bytes.size() - 2] != 0xFF || data[bytes.size() - 1] != 0xD9) {
    check.problem = "the JPEG picture is cut off";
    return check;
  }
  check.ok = true;
  check.width = width;
  check.height = height;
  return check;
}

}  // namespace rorizar::devserver
