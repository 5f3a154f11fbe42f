/*
 * Converts between encoded JPEG or PNG bytes and Picture using stb. Picture counts rows from the
 * bottom and packs a pixel as 0xAARRGGBB, while stb works with rows from the top and bytes in R,
 * G, B, A order, so both directions flip the rows and reorder the channels. The codecs'
 * implementation is compiled into this source, so no other source of the program may define the
 * same implementation macros.
 */
#include "platform/web/stb_pictures.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace rorizar {

namespace {

// Rows top-down RGBA bytes, as the codecs read and write them.
std::vector<unsigned char> RgbaRows(const Picture& picture) {
  const int w = picture.Width();
  const int h = picture.Height();
  std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4);
  std::size_t at = 0;
  for (int row = h - 1; row >= 0; --row) {
    for (int x = 0; x < w; ++x) {
      // A pixel of 0x80ff4020 is written as ff 40 20 80.
      const std::uint32_t p = picture.GetPixel(x, row);
      out[at++] = static_cast<unsigned char>(p >> 16);
      out[at++] = static_cast<unsigned char>(p >> 8);
      out[at++] = static_cast<unsigned char>(p);
      out[at++] = static_cast<unsigned char>(p >> 24);
    }
  }
  return out;
}

// The encoder may hand over its output in several blocks, so each is added to the string passed as
// `context`.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::shared_ptr<Picture> StbPictures::Decode(std::string_view bytes, std::string& error) {
  // stb takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "no picture data";
    return nullptr;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    error = "not a JPEG or PNG picture";
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = "picture side over " + std::to_string(kMaxSide) + " pixels";
    return nullptr;
  }
  // Both limits are needed: 8192 by 8192 passes the side check but takes 256 MB. A 4096 by 4096
  // picture takes exactly 64 MB and is accepted. The product is computed in long long because it
  // can exceed an int.
  if (static_cast<long long>(w) * h * 4 > kMaxDecodedBytes) {
    error = "picture larger than 64 MB decoded";
    return nullptr;
  }
  // The final 4 asks for RGBA whatever the file holds, so the loop can step four bytes per pixel;
  // `channels` only reports the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (pixels == nullptr) {
    error = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "picture does not decode";
    return nullptr;
  }
  auto picture = std::make_shared<Picture>(w, h);
  std::size_t at = 0;
  for (int row = h - 1; row >= 0; --row) {
    for (int x = 0; x < w; ++x, at += 4) {
      picture->SetPixel(x, row,
                        (std::uint32_t{pixels[at + 3]} << 24) | (std::uint32_t{pixels[at]} << 16) |
                            (std::uint32_t{pixels[at + 1]} << 8) | std::uint32_t{pixels[at + 2]});
    }
  }
  // The buffer belongs to stb's allocator and is released here once its pixels are copied.
  stbi_image_free(pixels);
  return picture;
}

std::optional<std::string> StbPictures::EncodeJpeg(const Picture& picture, int quality) {
  if (picture.Empty()) return std::nullopt;
  const std::vector<unsigned char> rgba = RgbaRows(picture);
  std::string out;
  // The JPEG writer ignores the alpha byte, so transparency is lost.
  if (!stbi_write_jpg_to_func(Append, &out, picture.Width(), picture.Height(), 4, rgba.data(),
                              std::clamp(quality, 1, 100))) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> StbPictures::EncodePng(const Picture& picture) {
  if (picture.Empty()) return std::nullopt;
  const std::vector<unsigned char> rgba = RgbaRows(picture);
  std::string out;
  if (!stbi_write_png_to_func(Append, &out, picture.Width(), picture.Height(), 4, rgba.data(),
                              picture.Width() * 4)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace rorizar
