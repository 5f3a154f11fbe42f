#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rorizar::devserver {

enum class PictureFormat { Png, Jpeg };

// What a promotion picture looks like: a diagonal blend between two colours (0xRRGGBB) with a
// lighter band across it, so that a client showing a wrong picture or a flipped one is visible.
struct PictureRecipe {
  PictureFormat format = PictureFormat::Png;
  int width = 0;
  int height = 0;
  std::uint32_t fromRgb = 0;
  std::uint32_t toRgb = 0;
};

// Encoded bytes of the recipe's picture; throws std::runtime_error when the encoder fails.
std::vector<unsigned char> RenderPicture(const PictureRecipe& recipe);

// A PNG of `width` × `height` pixels given as RGB rows from the top; throws std::runtime_error when
// the encoder fails.
std::vector<unsigned char> EncodeRgbPng(int width, int height,
                                        const std::vector<unsigned char>& rgb);

const char* ContentTypeOf(PictureFormat format);

struct JpegCheck {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::string problem;
};

// Reads the header and the end marker only, never the pixels: a photo's dimensions are bounded
// before anything is allocated for them, and a cut-off file is refused by its missing end.
JpegCheck CheckJpeg(std::string_view bytes);

}  // namespace rorizar::devserver
