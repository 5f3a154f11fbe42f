/*
 * Decodes and encodes PNG and JPEG bytes through one DesktopPictures object and checks the
 * resulting pixels, sizes and error texts. Input files come from the fakes, from the local JPEG
 * helpers or from the class's own encoders. Pixels are 0xAARRGGBB and row 0 is the bottom row,
 * while the files store the top row first, so two-coloured pictures reveal a wrong flip. Files
 * whose headers claim a size but lack matching pixel data probe the limits: they fail either way,
 * and the words "too large" in the error tell which check refused them.
 */
#include "platform/desktop/desktop_pictures.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fakes/reference_pictures.hpp"

namespace rorizar {
namespace {

using fakes::BlueOverRed;
using fakes::CloseTo;
using fakes::JpegFromTopDownRows;
using fakes::PngFromTopDownRows;
using fakes::PngHeaderClaiming;

// A small progressive JPEG.
std::string ProgressiveJpeg(int width, int height) {
  const std::vector<unsigned char> rows = BlueOverRed(width, height);
  tjhandle tj = tjInitCompress();
  // A null buffer and zero size make TurboJPEG allocate the output itself, which is why it goes
  // back through tjFree and not free or delete.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(tj, rows.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size,
                                 TJSAMP_444, 90, TJFLAG_PROGRESSIVE);
  // The bytes are copied out before tjFree releases them. A failed compression gives an empty
  // string, which the expectation below reports.
  std::string file = failed == 0 ? std::string(reinterpret_cast<char*>(jpeg), size) : std::string();
  tjFree(jpeg);
  tjDestroy(tj);
  EXPECT_FALSE(file.empty());
  return file;
}

// A small valid JPEG whose frame header is rewritten to claim another size.
std::string JpegClaiming(int width, int height, bool progressive = false) {
  // Starts from a real 16 x 16 file so that the rest of the JPEG structure is well formed and the
  // claimed size is what differs.
  std::string file = progressive
                         ? ProgressiveJpeg(16, 16)
                         : JpegFromTopDownRows(16, 16, TJPF_RGB, TJSAMP_444, BlueOverRed(16, 16));
  // FF C0 opens the frame header of a baseline JPEG, FF C2 that of a progressive one.
  const auto sof = file.find(progressive ? "\xff\xc2" : "\xff\xc0");
  EXPECT_NE(sof, std::string::npos);
  // After the marker come two length bytes and one precision byte, so the height sits at offsets 5
  // and 6 and the width at 7 and 8, high byte first. A height of 8193 (0x2001) is written as 0x20,
  // 0x01. Sixteen bits limit each side to 65535.
  file[sof + 5] = static_cast<char>(height >> 8);
  file[sof + 6] = static_cast<char>(height & 0xff);
  file[sof + 7] = static_cast<char>(width >> 8);
  file[sof + 8] = static_cast<char>(width & 0xff);
  return file;
}

// Opaque noise from a fixed seed, so each run gets the same pixels. Noise hardly compresses, which
// keeps the files long enough to cut or damage within their pixel data and makes JPEG quality show
// in the file size.
Picture NoisyPicture(int width, int height) {
  Picture picture(width, height);
  std::mt19937 random(7);
  for (auto& pixel : picture.Pixels()) pixel = random() | 0xff000000u;
  return picture;
}

// GoogleTest builds a new fixture for each test, so neither the decoder nor the error text carries
// over from one test to the next. Within a test, both are shared by all its cases.
class DesktopPicturesTest : public ::testing::Test {
 protected:
  std::shared_ptr<Picture> Decode(const std::string& bytes) {
    // Clearing first means that text found afterwards belongs to this call, which the loops over
    // bad files rely on. Tests that call DecodeWithin directly do not pass through here.
    error.clear();
    return pictures.Decode(bytes, error);
  }
  DesktopPictures pictures;
  std::string error;
};

TEST_F(DesktopPicturesTest, PngRowsComeOutBottomUp) {
  // The helper takes rows top first, blue above red. With four rows, picture rows 0 and 1 must be
  // red and rows 2 and 3 blue.
  const auto file = PngFromTopDownRows(3, 4, PNG_FORMAT_RGB, BlueOverRed(3, 4));
  auto picture = Decode(file);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->Width(), 3);
  EXPECT_EQ(picture->Height(), 4);
  EXPECT_EQ(picture->GetPixel(0, 0), 0xffff0000u) << "row 0 must be the bottom row";
  EXPECT_EQ(picture->GetPixel(2, 1), 0xffff0000u);
  EXPECT_EQ(picture->GetPixel(1, 3), 0xff0000ffu) << "the last row must be the top row";
}

TEST_F(DesktopPicturesTest, JpegRowsComeOutBottomUp) {
  const auto file = JpegFromTopDownRows(16, 32, TJPF_RGB, TJSAMP_444, BlueOverRed(16, 32));
  auto picture = Decode(file);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->Width(), 16);
  EXPECT_EQ(picture->Height(), 32);
  // JPEG is lossy, hence a tolerance of 12 per comparison. Rows 2 and 29 lie far from the colour
  // boundary at row 16, where compression could blend the two.
  EXPECT_TRUE(CloseTo(picture->GetPixel(4, 2), 0xffff0000u, 12)) << "row 0 must be the bottom row";
  EXPECT_TRUE(CloseTo(picture->GetPixel(4, 29), 0xff0000ffu, 12));
}

TEST_F(DesktopPicturesTest, PngFormatsBecomeArgb) {
  struct Case {
    const char* what;
    png_uint_32 format;
    std::vector<unsigned char> pixel;
    std::uint32_t expected;
  };
  // A grey byte must fill all three colours: 0x40 with alpha 0x80 gives 0x80404040. The BGRA case
  // has alpha 0 and still expects 0x123456, so the colour of a fully transparent pixel must
  // survive.
  const Case cases[] = {
      {"grey", PNG_FORMAT_GRAY, {0x40}, 0xff404040u},
      {"grey with alpha", PNG_FORMAT_GA, {0x40, 0x80}, 0x80404040u},
      {"RGB", PNG_FORMAT_RGB, {0x12, 0x34, 0x56}, 0xff123456u},
      {"RGBA", PNG_FORMAT_RGBA, {0x12, 0x34, 0x56, 0x78}, 0x78123456u},
      {"BGRA", PNG_FORMAT_BGRA, {0x56, 0x34, 0x12, 0x00}, 0x00123456u},
  };
  for (const auto& c : cases) {
    auto picture = Decode(PngFromTopDownRows(1, 1, c.format, c.pixel));
    ASSERT_TRUE(picture) << c.what << ": " << error;
    EXPECT_EQ(picture->GetPixel(0, 0), c.expected) << c.what;
  }
}

TEST_F(DesktopPicturesTest, GreyJpegBecomesOpaqueArgb) {
  const std::vector<unsigned char> grey(8 * 8, 0x80);
  auto picture = Decode(JpegFromTopDownRows(8, 8, TJPF_GRAY, TJSAMP_GRAY, grey));
  ASSERT_TRUE(picture) << error;
  EXPECT_TRUE(CloseTo(picture->GetPixel(3, 3), 0xff808080u, 2));
}

TEST_F(DesktopPicturesTest, CmykJpegIsRefusedWithAReason) {
  const std::vector<unsigned char> cmyk(8 * 8 * 4, 0x40);
  auto picture = Decode(JpegFromTopDownRows(8, 8, TJPF_CMYK, TJSAMP_444, cmyk));
  EXPECT_FALSE(picture);
  // Returning no picture is not enough here: the reason must name CMYK, so that it differs from
  // that of a damaged file.
  EXPECT_NE(error.find("CMYK"), std::string::npos) << error;
}

TEST_F(DesktopPicturesTest, PngRoundTripKeepsEveryPixelAndAlpha) {
  Picture original(37, 23);
  std::mt19937 random(1);
  // All 32 bits are random, so low alpha values meet strong colours. Multiplying colours by alpha
  // on the way would lose bits and fail the exact comparison. The unequal sides also expose a swap
  // of width and height.
  for (auto& pixel : original.Pixels()) pixel = random();
  const auto encoded = pictures.EncodePng(original);
  ASSERT_TRUE(encoded);
  auto decoded = Decode(*encoded);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->Width(), 37);
  ASSERT_EQ(decoded->Height(), 23);
  EXPECT_EQ(decoded->Pixels(), original.Pixels());
}

TEST_F(DesktopPicturesTest, EncodedPngStoresTheBottomRowLast) {
  // Read back by libpng itself, top-down: the picture's row 0 must be the file's last row.
  Picture original(2, 2);
  original.SetPixel(0, 0, 0xffff0000u);
  original.SetPixel(1, 0, 0xffff0000u);
  original.SetPixel(0, 1, 0xff0000ffu);
  original.SetPixel(1, 1, 0xff0000ffu);
  const auto encoded = pictures.EncodePng(original);
  ASSERT_TRUE(encoded);
  png_image image;
  // libpng's simplified API needs the structure zeroed and its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, encoded->data(), encoded->size()), 0);
  // Beginning the read fills in the file's own format, so the wanted one is set afterwards. RGB
  // makes the buffer 2 x 2 x 3 = 12 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rows(2 * 2 * 3);
  ASSERT_NE(png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr), 0);
  // Two blue pixels come first and two red ones last: the picture's row 1, then its row 0.
  EXPECT_EQ(rows, (std::vector<unsigned char>{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));
}

TEST_F(DesktopPicturesTest, JpegRoundTripIsCloseAndOpaque) {
  Picture original(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Translucent on purpose: JPEG keeps no alpha, so the decoded picture must be opaque.
      original.SetPixel(x, y, y < 8 ? 0x80e03010u : 0x8010c0f0u);
    }
  }
  const auto encoded = pictures.EncodeJpeg(original, 100);
  ASSERT_TRUE(encoded);
  auto decoded = Decode(*encoded);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->Width(), 32);
  ASSERT_EQ(decoded->Height(), 16);
  // The alpha of 0x80 must turn into 0xff with the colour unchanged, not blended with a
  // background. Rows 2 and 13 keep clear of the boundary at row 8.
  EXPECT_TRUE(CloseTo(decoded->GetPixel(5, 2), 0xffe03010u, 4));
  EXPECT_TRUE(CloseTo(decoded->GetPixel(20, 13), 0xff10c0f0u, 4));
}

TEST_F(DesktopPicturesTest, JpegQualityIsHonoured) {
  const Picture noisy = NoisyPicture(64, 64);
  const auto low = pictures.EncodeJpeg(noisy, 10);
  const auto high = pictures.EncodeJpeg(noisy, 95);
  ASSERT_TRUE(low && high);
  // Only a clear gap counts: the quality 95 file must be more than twice the size of the quality
  // 10 file, which would fail if the argument were ignored.
  EXPECT_LT(low->size() * 2, high->size());
  // Out-of-range qualities are clamped, not refused.
  const auto tooLow = pictures.EncodeJpeg(noisy, 0);
  const auto tooHigh = pictures.EncodeJpeg(noisy, 250);
  ASSERT_TRUE(tooLow && tooHigh);
  EXPECT_TRUE(Decode(*tooLow)) << error;
  EXPECT_TRUE(Decode(*tooHigh)) << error;
}

TEST_F(DesktopPicturesTest, EmptyPictureIsNotEncoded) {
  // A default-constructed picture has no pixels, and both encoders must answer with a result that
  // tests false.
  const Picture empty;
  EXPECT_FALSE(pictures.EncodePng(empty));
  EXPECT_FALSE(pictures.EncodeJpeg(empty, 90));
}

TEST_F(DesktopPicturesTest, BytesThatAreNoPictureAreRefused) {
  const std::string png = *pictures.EncodePng(NoisyPicture(16, 16));
  std::string pngWithBadData = png;
  // The PNG signature and IHDR chunk take the first 33 bytes and stay intact, so this file passes
  // the header and must fail on what follows.
  pngWithBadData.replace(40, 40, std::string(40, '\x5a'));
  // Inputs range from nothing at all, through bare signatures, to files that begin correctly and
  // then turn to garbage. Explicit lengths or fill counts build the binary ones.
  const std::string cases[] = {
      "",
      "hello",
      "GIF89a\x01\x00\x01\x00",
      std::string("\x89PNG\r\n\x1a\n", 8),
      std::string("\xff\xd8\xff", 3),
      std::string("\xff\xd8\xff\xe0") + std::string(200, '\xff'),
      std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0'),
      pngWithBadData,
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(Decode(bytes)) << "a picture from " << bytes.size() << " bytes";
    EXPECT_FALSE(error.empty()) << "no reason given for " << bytes.size() << " bytes";
  }
}

TEST_F(DesktopPicturesTest, TruncatedFilesAreRefused) {
  const Picture noisy = NoisyPicture(48, 48);
  const std::string files[] = {*pictures.EncodePng(noisy), *pictures.EncodeJpeg(noisy, 90)};
  for (const auto& file : files) {
    // The cuts reach from within the first bytes to nine tenths of the file. libjpeg treats an
    // early end of data as a mere warning and fills in the rest, so the decoder has to turn that
    // into a failure itself.
    for (double kept : {0.05, 0.3, 0.6, 0.9}) {
      const auto length = static_cast<std::size_t>(static_cast<double>(file.size()) * kept);
      EXPECT_FALSE(Decode(file.substr(0, length)))
          << "a picture from " << length << " of " << file.size() << " bytes";
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(DesktopPicturesTest, SizeIsJudgedFromTheHeaderBeforeDecoding) {
  struct Case {
    std::uint32_t width, height;
    bool refusedAsTooLarge;
  };
  // Two limits meet here. 8193 x 1 needs just 32 KiB and is refused for its side alone. 8192 x
  // 2048 and 4096 x 4096 take exactly 64 MiB at four bytes a pixel and pass, while one more row,
  // 8192 x 2049, is too much.
  const Case cases[] = {
      {100000, 100000, true}, {8193, 1, true},     {1, 8193, true},     {8192, 2049, true},
      {65000, 65000, true},   {8192, 2048, false}, {4096, 4096, false},
  };
  for (const auto& c : cases) {
    // The PNG holds no pixel data at all: a size that is allowed must still fail, later, for that.
    EXPECT_FALSE(Decode(PngHeaderClaiming(c.width, c.height)));
    // Checked in both directions: an allowed size must not be blamed for the failure that its
    // missing pixel data causes.
    EXPECT_EQ(error.find("too large") != std::string::npos, c.refusedAsTooLarge)
        << "PNG " << c.width << " x " << c.height << ": " << error;
    // JPEG has 16 bits for each side, so the 100000 case can be claimed by a PNG only.
    if (c.width <= 65535 && c.height <= 65535) {
      EXPECT_FALSE(Decode(JpegClaiming(static_cast<int>(c.width), static_cast<int>(c.height))));
      EXPECT_EQ(error.find("too large") != std::string::npos, c.refusedAsTooLarge)
          << "JPEG " << c.width << " x " << c.height << ": " << error;
    }
  }
}

TEST_F(DesktopPicturesTest, LargestAllowedPictureDecodes) {
  const int width = DesktopPictures::kMaxSide;
  // The byte limit divided by four bytes a pixel and by the widest row gives the tallest picture
  // allowed at that width, so both limits are met exactly.
  const int height = static_cast<int>(DesktopPictures::kMaxDecodedBytes / 4 / width);
  Picture big(width, height, 0xff336699u);
  // One pixel in the far corner differs, so a decode that stops short or shifts its rows cannot
  // pass on the flat colour alone.
  big.SetPixel(width - 1, height - 1, 0xff000000u);
  const auto encoded = pictures.EncodePng(big);
  ASSERT_TRUE(encoded);
  auto decoded = Decode(*encoded);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->GetPixel(0, 0), 0xff336699u);
  EXPECT_EQ(decoded->GetPixel(width - 1, height - 1), 0xff000000u);
}

// What a decode may hold is judged from the header, before any pixel memory is taken: the
// fitted picture, plus a whole picture when the format gives its rows only at full size
// (interlaced PNG) and a progressive JPEG's coefficients at full size whatever the scale.
TEST_F(DesktopPicturesTest, WhatADecodeWouldHoldIsJudgedFromTheHeader) {
  const auto interlaced = [](std::string png) {
    // The interlace flag is the last IHDR field: 8 signature bytes, 8 of chunk length and type, 8
    // of width and height, then four single bytes put it at offset 28. The file is taken by value,
    // so the caller's copy stays as it was.
    png[28] = 1;
    return png;
  };
  struct Case {
    const char* name;
    std::string file;
    // The first number is the longest side wanted, 0 meaning full size; the second is the limit in
    // bytes.
    PictureFit fit;
    bool refusedAsTooLarge;
  };
  const std::size_t mb = std::size_t{1} << 20;
  // At four bytes a pixel, 4096 x 4096 is 64 MiB, over both 8 and 32 MiB, while 600 x 600 is under
  // 1.5 MB. Progressive coefficients take two bytes for each of three channels here: 384 MiB at
  // 8192 x 8192, but 24 MiB at 2048 x 2048. A baseline 8192 x 8192 needs 256 MiB whole and about
  // 25 MiB at 2560.
  const Case cases[] = {
      {"PNG 4096 read by rows to 600", PngHeaderClaiming(4096, 4096), {600, 8 * mb}, false},
      {"interlaced PNG 4096 held whole",
       interlaced(PngHeaderClaiming(4096, 4096)),
       {600, 8 * mb},
       true},
      {"PNG 4096 at full size", PngHeaderClaiming(4096, 4096), {0, 32 * mb}, true},
      {"progressive JPEG 8192", JpegClaiming(8192, 8192, true), {2560, 128 * mb}, true},
      {"progressive JPEG 2048", JpegClaiming(2048, 2048, true), {1000, 128 * mb}, false},
      {"baseline JPEG 8192 decoded small", JpegClaiming(8192, 8192), {2560, 128 * mb}, false},
      {"baseline JPEG 8192 at full size", JpegClaiming(8192, 8192), {0, 128 * mb}, true},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(pictures.DecodeWithin(c.file, c.fit, error)) << c.name << " has no pixel data";
    EXPECT_EQ(error.find("too large") != std::string::npos, c.refusedAsTooLarge)
        << c.name << ": " << error;
  }
}

// The rows of a PNG shrunk as they are read give the same picture as shrinking the whole one.
TEST_F(DesktopPicturesTest, APngShrunkRowByRowEqualsTheWholePictureShrunk) {
  struct Case {
    const char* name;
    png_uint_32 format;
    int channels;
  };
  const Case cases[] = {{"grey", PNG_FORMAT_GRAY, 1},
                        {"grey and alpha", PNG_FORMAT_GA, 2},
                        {"RGB", PNG_FORMAT_RGB, 3},
                        {"RGBA", PNG_FORMAT_RGBA, 4}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    // Neither side divides evenly: 173 shrinks to 40 and 91 x 40 / 173 = 21.04 gives 21 rows, so
    // the blocks differ in size and rounding slips would show.
    const int width = 173;
    const int height = 91;
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * c.channels);
    for (auto& byte : rows) byte = static_cast<unsigned char>(random());
    const std::string file = PngFromTopDownRows(width, height, c.format, rows);
    auto whole = Decode(file);
    ASSERT_TRUE(whole) << c.name << ": " << error;
    auto shrunk = pictures.DecodeWithin(file, PictureFit{40, std::size_t{1} << 20}, error);
    ASSERT_TRUE(shrunk) << c.name << ": " << error;
    const auto expected = ScaledToFit(*whole, 40);
    ASSERT_EQ(shrunk->Width(), 40);
    ASSERT_EQ(shrunk->Height(), 21);
    EXPECT_EQ(shrunk->Pixels(), expected->Pixels()) << c.name;
    // A damaged file read by rows fails with a reason, never half a picture.
    for (const std::size_t kept : {file.size() / 2, file.size() - 20}) {
      // DecodeWithin is called directly, so the error is cleared by hand. The shorter cut removes
      // the 12-byte IEND chunk and 8 bytes before it, a loss at the very end that must still be
      // noticed.
      error.clear();
      EXPECT_FALSE(pictures.DecodeWithin(file.substr(0, kept), PictureFit{40, 1 << 20}, error))
          << c.name << " cut at " << kept;
      EXPECT_FALSE(error.empty());
    }
  }
}

// A flat promotion picture of 4096 x 4096 decodes straight to its fitted size.
TEST_F(DesktopPicturesTest, ALargeFlatPngDecodesToItsFittedSize) {
  const auto file = pictures.EncodePng(Picture(4096, 4096, 0xff2040c0u));
  ASSERT_TRUE(file);
  // The whole picture would take 64 MiB against a limit of 4 MiB, so it can succeed only if the
  // full-size pixels are never held together; the fitted one needs 1.44 MB.
  auto picture = pictures.DecodeWithin(*file, PictureFit{600, std::size_t{4} << 20}, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->Width(), 600);
  EXPECT_EQ(picture->Height(), 600);
  EXPECT_EQ(picture->GetPixel(0, 0), 0xff2040c0u);
  EXPECT_EQ(picture->GetPixel(599, 599), 0xff2040c0u);
}

// Real camera sizes, as baseline JPEGs: each decodes to fit 6000 on its longer side (the
// decoder's reduced size, then averaged), within a limit on what the fitted photo holds.
TEST_F(DesktopPicturesTest, CameraPhotosDecodeToFit6000) {
  struct Case {
    int width, height;
    int fittedWidth, fittedHeight;
  };
  const Case cases[] = {{4032, 3024, 4032, 3024},
                        {5472, 3648, 5472, 3648},
                        {6000, 4000, 6000, 4000},
                        {8000, 6000, 6000, 4500}};
  // Room for a 6000 x 6000 result plus 16 MiB, about 160.8 million bytes. The 8000 x 6000 photo
  // would need 192 million at full size, so it has to be reduced while decoding.
  const PictureFit fit{6000, std::size_t{6000} * 6000 * 4 + (std::size_t{16} << 20)};
  for (const Case& c : cases) {
    // Blue over red in RGB rows, made a row at a time: these pictures are large.
    const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 3;
    std::vector<unsigned char> rows(rowBytes * static_cast<std::size_t>(c.height), 0);
    for (int y = 0; y < c.height; ++y) {
      unsigned char* row = rows.data() + rowBytes * static_cast<std::size_t>(y);
      // Byte 2 of an RGB pixel is blue and byte 0 is red. The buffer starts zeroed, so setting
      // every third byte from there gives pure blue in the upper half and pure red in the lower.
      const std::size_t lit = y < c.height / 2 ? 2 : 0;
      for (std::size_t x = lit; x < rowBytes; x += 3) row[x] = 255;
    }
    const std::string file = JpegFromTopDownRows(c.width, c.height, TJPF_RGB, TJSAMP_420, rows);
    error.clear();
    auto photo = pictures.DecodeWithin(file, fit, error);
    ASSERT_TRUE(photo) << c.width << " x " << c.height << ": " << error;
    EXPECT_EQ(photo->Width(), c.fittedWidth);
    EXPECT_EQ(photo->Height(), c.fittedHeight);
    // Still the right way up: blue on top.
    EXPECT_TRUE(CloseTo(photo->GetPixel(10, photo->Height() - 10), 0xff0000ffu, 12));
    EXPECT_TRUE(CloseTo(photo->GetPixel(10, 10), 0xffff0000u, 12));
  }
}

}  // namespace
}  // namespace rorizar
