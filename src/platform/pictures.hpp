#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.hpp"

namespace rorizar {

// Picture codecs. Decoding refuses anything it cannot read safely (bad data, a side over
// 8192 px, more than 64 MB decoded) with an error text instead of ending the process.
class Pictures {
 public:
  virtual ~Pictures() = default;
  virtual std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error) = 0;
  virtual std::optional<std::string> EncodeJpeg(const Picture& picture, int quality) = 0;
  virtual std::optional<std::string> EncodePng(const Picture& picture) = 0;
};

}  // namespace rorizar
