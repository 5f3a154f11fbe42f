#include "platform/desktop/desktop_pictures.hpp"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

std::string SizeText(long long width, long long height) {
  return std::to_string(width) + " x " + std::to_string(height) + " px";
}

// The checks come before any pixel memory is taken, so a small file that claims a huge picture
// costs nothing.
bool SidesAllowed(long long width, long long height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error =
        "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (width > DesktopPictures::kMaxSide || height > DesktopPictures::kMaxSide) {
    error = "picture too large: " + SizeText(width, height) + ", at most " +
            std::to_string(DesktopPictures::kMaxSide) + " px a side";
    return false;
  }
  return true;
}

bool NeedAllowed(unsigned long long need, const PictureFit& fit, long long width, long long height,
                 std::string& error) {
  if (need <= fit.maxBytes) return true;
  error = "picture too large: " + SizeText(width, height) + " would take more than " +
          std::to_string(fit.maxBytes >> 20) + " MiB decoded";
  return false;
}

unsigned long long PixelBytes(long long width, long long height) {
  return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4;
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

// What the decoder keeps besides its output. A JPEG whose first scan holds every component is
// decoded as it is read; a progressive one, or one split into several scans, keeps the
// coefficients of the whole picture (two bytes each) until its last scan, whatever the size
// it is decoded at. That is what makes a small progressive file a memory bomb.
unsigned long long JpegWorkingBytes(std::string_view bytes, long long width, long long height) {
  const auto* data = Bytes(bytes);
  const std::size_t size = bytes.size();
  struct Component {
    int h = 1, v = 1;
  };
  std::vector<Component> components;
  bool sequential = false;
  bool frameSeen = false;
  std::size_t at = 2;
  bool wholeInOneScan = false;
  while (at + 4 <= size) {
    if (data[at] != 0xff) break;
    const unsigned char marker = data[at + 1];
    if (marker == 0xff) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      at += 2;
      continue;
    }
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (length < 2 || at + 2 + length > size) break;
    const unsigned char* segment = data + at + 4;
    const std::size_t segmentLength = length - 2;
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame && segmentLength >= 6) {
      frameSeen = true;
      sequential = marker == 0xc0 || marker == 0xc1 || marker == 0xc9;
      const int count = segment[5];
      components.clear();
      for (int i = 0; i < count && 6 + 3 * static_cast<std::size_t>(i) + 2 <= segmentLength; ++i) {
        const unsigned char factors = segment[6 + 3 * i + 1];
        components.push_back({std::max(1, factors >> 4), std::max(1, factors & 0x0f)});
      }
    }
    if (marker == 0xda) {
      wholeInOneScan = frameSeen && sequential && segmentLength >= 1 && !components.empty() &&
                       segment[0] == components.size();
      break;
    }
    at += 2 + length;
  }
  if (wholeInOneScan) return 0;
  // Unreadable markers count as the costliest layout: three full-size components.
  if (components.empty()) components.assign(3, Component{});
  int hMax = 1;
  int vMax = 1;
  for (const auto& c : components) {
    hMax = std::max(hMax, c.h);
    vMax = std::max(vMax, c.v);
  }
  unsigned long long total = 0;
  for (const auto& c : components) {
    const long long w = (width * c.h + hMax - 1) / hMax;
    const long long h = (height * c.v + vMax - 1) / vMax;
    // Blocks of 8 x 8, padded to whole units of the component's sampling.
    const long long blocksW = ((w + 7) / 8 + c.h - 1) / c.h * c.h;
    const long long blocksH = ((h + 7) / 8 + c.v - 1) / c.v * c.v;
    total += static_cast<unsigned long long>(blocksW) * static_cast<unsigned long long>(blocksH) *
             64 * 2;
  }
  return total;
}

std::shared_ptr<Picture> DecodeJpeg(std::string_view bytes, const PictureFit& fit,
                                    std::string& error) {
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
  if (!SidesAllowed(width, height, error)) return nullptr;
  const tjscalingfactor scale = JpegScaleFor(width, height, fit.maxSide);
  const int outWidth = TJSCALED(width, scale);
  const int outHeight = TJSCALED(height, scale);
  const PictureSize fitted = FittedSize(outWidth, outHeight, fit.maxSide);
  const bool shrinks = fitted.width != outWidth || fitted.height != outHeight;
  const unsigned long long need = JpegWorkingBytes(bytes, width, height) +
                                  PixelBytes(outWidth, outHeight) +
                                  (shrinks ? PixelBytes(fitted.width, fitted.height) : 0);
  if (!NeedAllowed(need, fit, width, height, error)) return nullptr;
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    error = "CMYK JPEG pictures are not supported";
    return nullptr;
  }
  auto picture = std::make_shared<Picture>(outWidth, outHeight);
  // Warnings stop the decoding too: libjpeg "recovers" from a cut-off or damaged file by filling
  // the rest with grey, and such a picture must not be shown as if it were whole. The scan limit
  // keeps a hostile progressive file from taking minutes.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(tj.handle, Bytes(bytes), static_cast<unsigned long>(bytes.size()),
                    PixelBytes(*picture), outWidth, outWidth * 4, outHeight, kJpegPixelFormat,
                    flags) != 0) {
    error = std::string("JPEG does not decode: ") + tjGetErrorStr2(tj.handle);
    return nullptr;
  }
  if (!shrinks) return picture;
  std::shared_ptr<Picture> small = ScaledToFit(*picture, fit.maxSide);
  return small;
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

std::shared_ptr<Picture> DecodePngWhole(std::string_view bytes, std::string& error) {
  PngImage png;
  if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
    error = std::string("PNG header does not decode: ") + png.image.message;
    return nullptr;
  }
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

// What a row-by-row read needs, kept off the stack of the function that calls setjmp: a jump
// back into it then finds every object where it was.
struct PngRows {
  std::string_view bytes;
  std::size_t at = 0;
  std::string message;
  std::unique_ptr<RowShrinker> shrinker;
  std::vector<std::uint32_t> row;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* rows = static_cast<PngRows*>(png_get_io_ptr(png));
  if (count > rows->bytes.size() - rows->at) png_error(png, "the file ends early");
  std::memcpy(out, rows->bytes.data() + rows->at, count);
  rows->at += count;
}

// Only C frames of libpng lie between this jump and the setjmp it returns to.
[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  auto* rows = static_cast<PngRows*>(png_get_error_ptr(png));
  try {
    rows->message = message != nullptr ? message : "unknown error";
  } catch (...) {
  }
  png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

// A non-interlaced PNG read a row at a time into the shrinker: the full-size pixels are never
// held. Rows come top first.
bool ReadPngRows(PngRows& rows, int width, int height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rows, &PngFailed, &PngWarned);
  if (png == nullptr) {
    rows.message = "PNG decoder unavailable";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &rows, &ReadPngBytes);
  png_set_user_limits(png, DesktopPictures::kMaxSide, DesktopPictures::kMaxSide);
  // Text and other side chunks are not worth much memory.
  png_set_chunk_malloc_max(png, std::size_t{8} << 20);
  png_read_info(png, info);
  if (static_cast<int>(png_get_image_width(png, info)) != width ||
      static_cast<int>(png_get_image_height(png, info)) != height) {
    png_error(png, "the header changed");
  }
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if constexpr (kLittleEndian) {
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  } else {
    png_set_swap_alpha(png);
    png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
  }
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_error(png, "unexpected row layout");
  }
  for (int y = height - 1; y >= 0; --y) {
    png_read_row(png, reinterpret_cast<png_bytep>(rows.row.data()), nullptr);
    rows.shrinker->AddRow(y, rows.row.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::shared_ptr<Picture> DecodePng(std::string_view bytes, const PictureFit& fit,
                                   std::string& error) {
  // The header is read by hand: the simplified interface does not tell whether the rows are
  // interlaced, which decides how much a reduced decode must hold.
  constexpr std::size_t kHeaderEnd = 33;
  if (bytes.size() < kHeaderEnd || bytes.substr(12, 4) != "IHDR") {
    error = "PNG header does not decode: no image header";
    return nullptr;
  }
  const auto word = [&](std::size_t at) {
    const auto* b = Bytes(bytes) + at;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
  };
  const long long width = word(16);
  const long long height = word(20);
  const bool interlaced = bytes[28] != 0;
  if (!SidesAllowed(width, height, error)) return nullptr;
  const PictureSize fitted =
      FittedSize(static_cast<int>(width), static_cast<int>(height), fit.maxSide);
  const bool shrinks = fitted.width != width || fitted.height != height;
  const unsigned long long fittedBytes = PixelBytes(fitted.width, fitted.height);
  if (!shrinks || interlaced) {
    // Interlaced rows arrive in seven passes over the whole picture: it is held whole first.
    const unsigned long long need = PixelBytes(width, height) + (shrinks ? fittedBytes : 0);
    if (!NeedAllowed(need, fit, width, height, error)) return nullptr;
    auto whole = DecodePngWhole(bytes, error);
    if (!whole || !shrinks) return whole;
    return ScaledToFit(*whole, fit.maxSide);
  }
  auto rows = std::make_unique<PngRows>();
  rows->bytes = bytes;
  rows->shrinker =
      std::make_unique<RowShrinker>(static_cast<int>(width), static_cast<int>(height), fit.maxSide);
  // libpng's own row buffers hold up to two rows of eight bytes a pixel.
  const unsigned long long need = fittedBytes + rows->shrinker->WorkingBytes() +
                                  static_cast<unsigned long long>(width) * (4 + 16);
  if (!NeedAllowed(need, fit, width, height, error)) return nullptr;
  rows->row.resize(static_cast<std::size_t>(width));
  if (!ReadPngRows(*rows, static_cast<int>(width), static_cast<int>(height))) {
    error = "PNG does not decode: " + rows->message;
    return nullptr;
  }
  return rows->shrinker->Finish();
}

}  // namespace

std::shared_ptr<Picture> DesktopPictures::Decode(std::string_view bytes, std::string& error) {
  return DecodeWithin(bytes, PictureFit{}, error);
}

std::shared_ptr<Picture> DesktopPictures::DecodeWithin(std::string_view bytes,
                                                       const PictureFit& fit, std::string& error) {
  error.clear();
  if (StartsWith(bytes, kPngSignature)) return DecodePng(bytes, fit, error);
  if (StartsWith(bytes, kJpegSignature)) return DecodeJpeg(bytes, fit, error);
  error = bytes.empty() ? "no picture data" : "not a JPEG or PNG picture";
  return nullptr;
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
