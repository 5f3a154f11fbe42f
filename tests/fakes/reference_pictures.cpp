/*
 * Builds picture files in memory for codec tests and compares colours with a tolerance. The two
 * encoders take tightly packed top-down rows, such as those from BlueOverRed, and pass them to
 * libpng or TurboJPEG. PngHeaderClaiming assembles its file by hand from chunks, because an
 * encoder would need pixels to match the claimed size.
 */
#include "tests/fakes/reference_pictures.hpp"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rorizar::fakes {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
  // The highest byte goes first: 100000 is 0x000186a0 and is written as 00 01 86 a0.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void AppendChunk(std::string& file, const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum also covers the type: a 13-byte IHDR
  // stores 13 but is summed over 17 bytes.
  AppendBigEndian(file, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  file += typed;
  AppendBigEndian(file, Crc32(typed));
}

int Channel(std::uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xffu);
}

}  // namespace

std::vector<unsigned char> BlueOverRed(int width, int height) {
  std::vector<unsigned char> rows;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division gives an odd middle row to the red half: with height 3, row 0 is blue and
      // rows 1 and 2 are red.
      const bool top = y < height / 2;
      rows.insert(rows.end(), {static_cast<unsigned char>(top ? 0 : 255), 0,
                               static_cast<unsigned char>(top ? 255 : 0)});
    }
  }
  return rows;
}

std::string PngFromTopDownRows(int width, int height, png_uint_32 format,
                               const std::vector<unsigned char>& rows) {
  png_image image;
  // libpng requires the unused fields, the opaque pointer among them, to be zero before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  png_alloc_size_t size = 0;
  // This is a libpng macro that takes image and size by name and stores the needed size in size.
  // The checks are EXPECT because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_NE(png_image_write_get_memory_size(image, size, 0, rows.data(), 0, nullptr), 0);
  std::string file(size, '\0');
  EXPECT_NE(png_image_write_to_memory(&image, file.data(), &size, 0, rows.data(), 0, nullptr), 0);
  file.resize(size);
  return file;
}

std::string JpegFromTopDownRows(int width, int height, int pixelFormat, int subsampling,
                                const std::vector<unsigned char>& rows) {
  // With jpeg null and size 0, TurboJPEG allocates the output itself, so it must be released with
  // tjFree once copied. The pitch of 0 means rows without padding.
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(
      tjCompress2(tj, rows.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling, 95, 0),
      0)
      << tjGetErrorStr2(tj);
  std::string file(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return file;
}

std::string PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
  std::string file("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  AppendBigEndian(header, width);
  AppendBigEndian(header, height);
  // The explicit length keeps the zero bytes; built from the bare literal, the string would stop
  // at the first one.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", std::string("\x78\x9c\x01\x02\x00", 5));
  AppendChunk(file, "IEND", "");
  return file;
}

::testing::AssertionResult CloseTo(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {24, 16, 8, 0}) {
    // The tolerance is inclusive, and Channel returns int so that a negative difference does not
    // wrap before std::abs.
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08x is not within %d of 0x%08x", actual, tolerance,
                    expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rorizar::fakes
