#include "platform/desktop/desktop_pictures.hpp"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rorizar {
namespace {

// Picture pixels are 32-bit words 0xAARRGGBB; in memory that is B,G,R,A on a little-endian machine
// and A,R,G,B on a big-endian one. Asking each codec for the matching byte order lets it write
// straight into the picture.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr int kJpegPixelFormat = kLittleEndian ? TJPF_BGRA : TJPF_ARGB;
constexpr png_uint_32 kPngPixelFormat = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kJpegSignature[] = {0xff, 0xd8, 0xff};

template <std::size_t N>
bool StartsWith(std::string_view bytes, const unsigned char (&signature)[N]) {
  return bytes.size() >= N && std::memcmp(bytes.data(), signature, N) == 0;
}

const unsigned char* Bytes(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The size check comes before any pixel memory is taken, so a small file that claims a huge
// picture costs nothing.
bool SizeAllowed(long long width, long long height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error =
        "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (width > DesktopPictures::kMaxSide || height > DesktopPictures::kMaxSide) {
    error = "picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
            " px, at most " + std::to_string(DesktopPictures::kMaxSide) + " px a side";
    return false;
  }
  if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4 >
      DesktopPictures::kMaxDecodedBytes) {
    error = "picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
            " px would take more than " + std::to_string(DesktopPictures::kMaxDecodedBytes >> 20) +
            " MiB decoded";
    return false;
  }
  return true;
}

unsigned char* PixelBytes(Picture& picture) {
  return reinterpret_cast<unsigned char*>(picture.Pixels().data());
}
const unsigned char* PixelBytes(const Picture& picture) {
  return reinterpret_cast<const unsigned char*>(picture.Pixels().data());
}

struct TjHandle {
  explicit TjHandle(tjhandle h) : handle(h) {}
  ~TjHandle() {
    if (handle != nullptr) tjDestroy(handle);
  }
  TjHandle(const TjHandle&) = delete;
  TjHandle& operator=(const TjHandle&) = delete;
  tjhandle handle;
};

// The smallest of the decoder's own reduced sizes whose longer side still reaches `maxSide`, so
// the full-size pixels are never held; the rest of the way is averaged down afterwards.
tjscalingfactor JpegScaleFor(int width, int height, int maxSide) {
  tjscalingfactor best{1, 1};
  if (maxSide <= 0) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  int bestSide = std::max(width, height);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const int side = std::max(TJSCALED(width, factors[i]), TJSCALED(height, factors[i]));
    if (side >= maxSide && side < bestSide) {
      best = factors[i];
      bestSide = side;
    }
  }
  return best;
}

std::shared_ptr<Picture> DecodeJpeg(std::string_view bytes, int maxSide, std::string& error) {
  TjHandle tj(tjInitDecompress());
  if (tj.handle == nullptr) {
    error = "JPEG decoder unavailable";
    return nullptr;
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.handle, Bytes(bytes), static_cast<unsigned long>(bytes.size()), &width,
                          &height, &subsampling, &colorspace) != 0) {
    error = std::string("JPEG header does not decode: ") + tjGetErrorStr2(tj.handle);
    return nullptr;
  }
  const tjscalingfactor scale = JpegScaleFor(width, height, maxSide);
  width = TJSCALED(width, scale);
  height = TJSCALED(height, scale);
  if (!SizeAllowed(width, height, error)) return nullptr;
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    error = "CMYK JPEG pictures are not supported";
    return nullptr;
  }
  auto picture = std::make_shared<Picture>(width, height);
  // Warnings stop the decoding too: libjpeg "recovers" from a cut-off or damaged file by filling
  // the rest with grey, and such a picture must not be shown as if it were whole. The scan limit
  // keeps a hostile progressive file from taking minutes.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(tj.handle, Bytes(bytes), static_cast<unsigned long>(bytes.size()),
                    PixelBytes(*picture), width, width * 4, height, kJpegPixelFormat, flags) != 0) {
    error = std::string("JPEG does not decode: ") + tjGetErrorStr2(tj.handle);
    return nullptr;
  }
  return picture;
}

// The simplified libpng interface keeps its setjmp/longjmp error handling inside libpng's own C
// code: a damaged file comes back as a failed call with a message, never as a jump through our
// C++ frames or an abort.
struct PngImage {
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  png_image image;
};

std::shared_ptr<Picture> DecodePng(std::string_view bytes, std::string& error) {
  PngImage png;
  if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
    error = std::string("PNG header does not decode: ") + png.image.message;
    return nullptr;
  }
  if (!SizeAllowed(png.image.width, png.image.height, error)) return nullptr;
  png.image.format = kPngPixelFormat;
  const auto width = static_cast<int>(png.image.width);
  const auto height = static_cast<int>(png.image.height);
  auto picture = std::make_shared<Picture>(width, height);
  // A negative row stride asks libpng for the bottom row first.
  if (png_image_finish_read(&png.image, nullptr, PixelBytes(*picture),
                            -static_cast<png_int_32>(width * 4), nullptr) == 0) {
    error = std::string("PNG does not decode: ") + png.image.message;
    return nullptr;
  }
  return picture;
}

}  // namespace

std::shared_ptr<Picture> DesktopPictures::Decode(std::string_view bytes, std::string& error) {
  return DecodeFitting(bytes, 0, error);
}

std::shared_ptr<Picture> DesktopPictures::DecodeFitting(std::string_view bytes, int maxSide,
                                                        std::string& error) {
  error.clear();
  std::shared_ptr<Picture> picture;
  if (StartsWith(bytes, kPngSignature)) {
    picture = DecodePng(bytes, error);
  } else if (StartsWith(bytes, kJpegSignature)) {
    picture = DecodeJpeg(bytes, maxSide, error);
  } else {
    error = bytes.empty() ? "no picture data" : "not a JPEG or PNG picture";
    return nullptr;
  }
  if (picture && maxSide > 0 && std::max(picture->Width(), picture->Height()) > maxSide) {
    return ScaledToFit(*picture, maxSide);
  }
  return picture;
}

std::optional<std::string> DesktopPictures::EncodeJpeg(const Picture& picture, int quality) {
  if (picture.Empty()) return std::nullopt;
  quality = std::clamp(quality, 1, 100);
  TjHandle tj(tjInitCompress());
  if (tj.handle == nullptr) return std::nullopt;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Chroma subsampling would undo what a high quality asks for.
  const int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
  const int result = tjCompress2(tj.handle, PixelBytes(picture), picture.Width(),
                                 picture.Width() * 4, picture.Height(), kJpegPixelFormat, &jpeg,
                                 &size, subsampling, quality, TJFLAG_BOTTOMUP);
  std::optional<std::string> encoded;
  if (result == 0 && jpeg != nullptr) encoded.emplace(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  return encoded;
}

std::optional<std::string> DesktopPictures::EncodePng(const Picture& picture) {
  if (picture.Empty()) return std::nullopt;
  PngImage png;
  png.image.width = static_cast<png_uint_32>(picture.Width());
  png.image.height = static_cast<png_uint_32>(picture.Height());
  png.image.format = kPngPixelFormat;
  const auto stride = -static_cast<png_int_32>(picture.Width() * 4);
  // One pass into a buffer of the largest possible size: asking libpng for the size first would
  // compress the picture twice.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
  std::string encoded(size, '\0');
  if (png_image_write_to_memory(&png.image, encoded.data(), &size, 0, picture.Pixels().data(),
                                stride, nullptr) == 0) {
    return std::nullopt;
  }
  encoded.resize(size);
  return encoded;
}

}  // namespace rorizar
