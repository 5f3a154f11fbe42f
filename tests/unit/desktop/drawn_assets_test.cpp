#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/desktop/desktop_pictures.hpp"
#include "platform/desktop/drawn_assets.hpp"

namespace rorizar {
namespace {

struct Ink {
  int pixels = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Ink of the digit sheet cell at column `col`, pixel rows counted from the bottom starting at
// `bottom`, as the map's count drawing reads the sheet.
Ink CellInk(const Picture& sheet, int col, int bottom, int cw, int ch) {
  Ink ink;
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      if ((sheet.GetPixel(col * cw + x, bottom + y) >> 24) < 40) continue;
      ++ink.pixels;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  }
  return ink;
}

// Digit d has index d - 1 (0 has index 9); its cell starts at column index mod 5 and, from the
// bottom, at row (1 - index div 5) × cell height: 1 to 5 above, 6 to 0 below.
void ExpectDigitCells(const Picture& sheet) {
  const int cw = sheet.Width() / 5;
  const int ch = sheet.Height() / 2;
  ASSERT_GE(cw, 8);
  std::vector<std::vector<std::uint32_t>> cells;
  for (int digit = 0; digit <= 9; ++digit) {
    const int index = digit == 0 ? 9 : digit - 1;
    const Ink ink = CellInk(sheet, index % 5, (1 - index / 5) * ch, cw, ch);
    SCOPED_TRACE("digit " + std::to_string(digit));
    EXPECT_GT(ink.pixels, cw * ch / 20);
    // No stroke touches the cell's edge, so that no digit bleeds into its neighbour.
    EXPECT_GT(ink.minX, 0);
    EXPECT_LT(ink.maxX, cw - 1);
    EXPECT_GT(ink.minY, 0);
    EXPECT_LT(ink.maxY, ch - 1);
    std::vector<std::uint32_t> cell;
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x)
        cell.push_back(sheet.GetPixel((index % 5) * cw + x, (1 - index / 5) * ch + y));
    }
    cells.push_back(std::move(cell));
  }
  for (std::size_t a = 0; a < cells.size(); ++a) {
    for (std::size_t b = a + 1; b < cells.size(); ++b) {
      EXPECT_NE(cells[a], cells[b]) << "digits " << a << " and " << b << " look alike";
    }
  }
  // The digit 1 is narrower than the digit 0.
  const Ink one = CellInk(sheet, 0, ch, cw, ch);
  const Ink zero = CellInk(sheet, 4, 0, cw, ch);
  EXPECT_LT(one.pixels, zero.pixels);
}

TEST(DrawnAssets, DigitSheetHoldsEachDigitInItsCell) {
  cairo_surface_t* s = DrawDigitSheet(24, 32);
  const Picture sheet = ToPicture(s);
  cairo_surface_destroy(s);
  EXPECT_EQ(sheet.Width(), 120);
  EXPECT_EQ(sheet.Height(), 64);
  ExpectDigitCells(sheet);
  // White digits: the colour blended onto the group marker is white, the alpha is the weight.
  int inked = 0;
  for (std::uint32_t p : sheet.Pixels()) {
    if ((p >> 24) < 128) continue;
    ++inked;
    EXPECT_GE((p >> 16) & 0xFF, 250u);
    EXPECT_GE(p & 0xFF, 250u);
  }
  EXPECT_GT(inked, 500);
}

TEST(DrawnAssets, CommittedPicturesDecodeAndKeepTheSheetLayout) {
  DesktopPictures pictures;
  const std::string folder = std::string(RORIZAR_SOURCE_DIR) + "/layout/assets/map/";
  for (const char* name :
       {"digits.png", "group_marker.png", "machine_marker.png", "user_marker.png"}) {
    std::ifstream in(folder + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    auto picture = pictures.Decode(bytes.str(), error);
    ASSERT_NE(picture, nullptr) << name << ": " << error;
    EXPECT_GT(picture->Width(), 0) << name;
    if (std::string(name) == "digits.png") ExpectDigitCells(*picture);
  }
}

TEST(DrawnAssets, MarkersAreOpaqueInTheMiddleAndClearAtTheCorners) {
  for (cairo_surface_t* s : {DrawGroupMarker(96), DrawUserMarker(64), DrawMachineMarker(64, 84)}) {
    const Picture p = ToPicture(s);
    cairo_surface_destroy(s);
    EXPECT_EQ(p.GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(p.GetPixel(p.Width() - 1, p.Height() - 1) >> 24, 0u);
    EXPECT_EQ(p.GetPixel(p.Width() / 2, p.Height() * 2 / 3) >> 24, 255u);
  }
}

}  // namespace
}  // namespace rorizar
