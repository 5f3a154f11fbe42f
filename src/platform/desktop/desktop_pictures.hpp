#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pictures.hpp"

namespace rorizar {

// Pictures on libjpeg-turbo (TurboJPEG) and libpng. The format is told by its signature, never by a
// name or a content type, because pictures arrive from addresses the client does not control.
// Every call is self-contained, so one instance may serve several threads.
class DesktopPictures final : public Pictures {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr std::size_t kMaxDecodedBytes = PictureFit::kDefaultMaxBytes;

  std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) override;
  std::shared_ptr<Picture> DecodeWithin(std::string_view bytes, const PictureFit& fit,
                                        std::string& error) override;
  // Alpha is dropped: JPEG has none. The quality is clamped to 1..100.
  std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) override;
  std::optional<std::string> EncodePng(const Picture& picture) override;
};

}  // namespace rorizar
