#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures.hpp"

namespace rorizar::fakes {

// Picture codecs over a tiny text format, so tests can write picture bytes by hand:
//   "PIC:<width>x<height>:<AARRGGBB>"             one colour everywhere
//   "PIC:<width>x<height>:<AARRGGBB>,<AARRGGBB>,..." every pixel, row 0 (the bottom row) first
// Anything else fails with an error text, as would a file that is not JPEG or PNG. The same
// limits as the real codecs apply. Encoding writes the same format (one colour when the picture
// is uniform) and records what was asked.
class FakePictures final : public Pictures {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr std::size_t kMaxDecodedBytes = 64u * 1024 * 1024;

  static std::string Bytes(int width, int height, std::uint32_t argb);
  static std::string Bytes(const Picture& picture);

  std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) override;
  // As a codec that decodes at a reduced size would: the limits apply to the fitted picture,
  // and a picture of one colour is made at its fitted size without the full size ever held.
  std::shared_ptr<Picture> DecodeWithin(std::string_view bytes, const PictureFit& fit,
                                        std::string& error) override;
  std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) override;
  std::optional<std::string> EncodePng(const Picture& picture) override;

  struct Encoding {
    enum class Format { Jpeg, Png } format;
    int quality;  // 0 for PNG
    int width;
    int height;
  };
  const std::vector<Encoding>& Encodings() const { return encodings_; }
  std::size_t DecodeCount() const { return decodeCount_; }
  void FailEncoding(bool fail) { failEncoding_ = fail; }

 private:
  std::optional<std::string> Encode(const Picture& picture, Encoding::Format format, int quality);
  // The size and the colour text of picture bytes, or false with `error` set.
  static bool ReadHeader(std::string_view bytes, int& width, int& height, std::string_view& colours,
                         std::string& error);

  std::vector<Encoding> encodings_;
  std::size_t decodeCount_ = 0;
  bool failEncoding_ = false;
};

}  // namespace rorizar::fakes
