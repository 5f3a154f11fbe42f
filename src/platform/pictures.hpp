#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.hpp"
#include "platform/picture_scaling.hpp"

namespace rorizar {

// Picture codecs. Decoding refuses anything it cannot read safely (bad data, a side over
// 8192 px, more than 64 MB decoded) with an error text instead of ending the process.
class Pictures {
 public:
  virtual ~Pictures() = default;
  virtual std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) = 0;
  // As Decode, with the result no larger than needed: a picture whose longer side exceeds
  // `maxSide` pixels is shrunk to it (`maxSide` of zero or less: full size). Codecs that can
  // decode at a reduced size do so, and never hold the full-size pixels at all.
  virtual std::shared_ptr<Picture> DecodeFitting(std::string_view bytes, int maxSide,
                                                 std::string& error) {
    auto picture = Decode(bytes, error);
    if (!picture || maxSide <= 0 || std::max(picture->Width(), picture->Height()) <= maxSide) {
      return picture;
    }
    return ScaledToFit(*picture, maxSide);
  }
  virtual std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) = 0;
  virtual std::optional<std::string> EncodePng(const Picture& picture) = 0;
};

}  // namespace rorizar
