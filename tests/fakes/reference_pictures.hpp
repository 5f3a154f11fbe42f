#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rorizar::fakes {

// Picture files for tests of the real codecs, written straight through libpng and TurboJPEG from
// top-down byte rows, the way every file stores them, so that a row-order fault in the client's
// decoder cannot cancel itself out as it would in a round trip through that decoder alone.

// An RGB picture whose top half is blue and bottom half red, in top-down rows.
std::vector<unsigned char> BlueOverRed(int width, int height);

// `format` is a libpng PNG_FORMAT_*, `pixelFormat` a TurboJPEG TJPF_*, `subsampling` a TJSAMP_*.
std::string PngFromTopDownRows(int width, int height, png_uint_32 format,
                               const std::vector<unsigned char>& rows);
std::string JpegFromTopDownRows(int width, int height, int pixelFormat, int subsampling,
                                const std::vector<unsigned char>& rows);

// A valid PNG header claiming the given size, followed by far too little pixel data: whatever a
// decoder does with it must be decided from the header alone.
std::string PngHeaderClaiming(std::uint32_t width, std::uint32_t height);

// Lossy codecs are compared per ARGB channel with a tolerance.
::testing::AssertionResult CloseTo(std::uint32_t actual, std::uint32_t expected, int tolerance);

}  // namespace rorizar::fakes
