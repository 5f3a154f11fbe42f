#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.hpp"
#include "platform/picture_scaling.hpp"

namespace rorizar {

// What a decode may produce and spend.
struct PictureFit {
  // The decoded picture's longer side is brought down to this many pixels; 0 or less: full size.
  int maxSide = 0;
  // The most the decode may hold at once: the fitted picture and whatever the codec keeps
  // besides it (a full-size picture to shrink from, a progressive JPEG's coefficients). A picture
  // whose header says it would need more is refused before any pixel memory is taken.
  std::size_t maxBytes = kDefaultMaxBytes;

  static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;
};

// Picture codecs. Decoding refuses anything it cannot read safely (bad data, a side over
// 8192 px, more memory than the fit allows) with an error text instead of ending the process.
class Pictures {
 public:
  virtual ~Pictures() = default;
  // Full size, within the default memory limit.
  virtual std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) = 0;
  // Within `fit`. Codecs that can decode at a reduced size do so, and never hold the full-size
  // pixels at all. This fallback decodes whole and shrinks afterwards, and so counts both.
  virtual std::shared_ptr<Picture> DecodeWithin(std::string_view bytes, const PictureFit& fit,
                                                std::string& error) {
    auto picture = Decode(bytes, error);
    if (!picture) return nullptr;
    const PictureSize fitted = FittedSize(picture->Width(), picture->Height(), fit.maxSide);
    const std::size_t held = picture->Pixels().size() * 4;
    const std::size_t fittedBytes = static_cast<std::size_t>(fitted.width) * fitted.height * 4;
    const bool shrinks = fitted.width != picture->Width() || fitted.height != picture->Height();
    if (held + (shrinks ? fittedBytes : 0) > fit.maxBytes) {
      error = "picture too large: " + std::to_string(picture->Width()) + " x " +
              std::to_string(picture->Height()) + " px would take more than " +
              std::to_string(fit.maxBytes >> 20) + " MiB to decode";
      return nullptr;
    }
    return shrinks ? ScaledToFit(*picture, fit.maxSide) : picture;
  }
  std::shared_ptr<Picture> DecodeFitting(std::string_view bytes, int maxSide, std::string& error) {
    return DecodeWithin(bytes, PictureFit{maxSide, PictureFit::kDefaultMaxBytes}, error);
  }
  virtual std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) = 0;
  virtual std::optional<std::string> EncodePng(const Picture& picture) = 0;
};

}  // namespace rorizar
