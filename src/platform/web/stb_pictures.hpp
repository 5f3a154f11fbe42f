#pragma once

#include "platform/pictures.hpp"

namespace rorizar {

// JPEG and PNG in the module itself, with stb's codecs: the same refusals as the desktop's (a side
// over 8192 pixels, more than 64 MB decoded, data that does not decode), checked from the header
// before any pixel is decoded.
class StbPictures final : public Pictures {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr long long kMaxDecodedBytes = 64LL << 20;

  std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) override;
  std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) override;
  std::optional<std::string> EncodePng(const Picture& picture) override;
};

}  // namespace rorizar
