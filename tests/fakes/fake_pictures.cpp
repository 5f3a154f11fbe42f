#include "tests/fakes/fake_pictures.hpp"

#include <charconv>
#include <cstdio>

namespace rorizar::fakes {
namespace {

constexpr std::string_view kMagic = "PIC:";

bool ReadSide(std::string_view text, int& side) {
  // Six digits reach 999999, so a longer side is reported as unreadable, not as too large.
  if (text.empty() || text.size() > 6) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ReadColour(std::string_view text, std::uint32_t& argb) {
  if (text.size() != 8) return false;
  // from_chars stops at the first character it cannot read, so the end check is what turns down
  // text such as "FF00ZZ00".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), argb, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string ColourText(std::uint32_t argb) {
  // Eight hex digits and the terminating zero.
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(argb));
  return buffer;
}

}  // namespace

std::string FakePictures::Bytes(int width, int height, std::uint32_t argb) {
  return std::string(kMagic) + std::to_string(width) + "x" + std::to_string(height) + ":" +
         ColourText(argb);
}

std::string FakePictures::Bytes(const Picture& picture) {
  const auto& pixels = picture.Pixels();
  if (pixels.empty()) return Bytes(picture.Width(), picture.Height(), 0);
  bool uniform = true;
  for (std::uint32_t p : pixels) uniform = uniform && p == pixels.front();
  if (uniform) return Bytes(picture.Width(), picture.Height(), pixels.front());
  std::string out = std::string(kMagic) + std::to_string(picture.Width()) + "x" +
                    std::to_string(picture.Height()) + ":";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i > 0) out += ',';
    out += ColourText(pixels[i]);
  }
  return out;
}

bool FakePictures::ReadHeader(std::string_view bytes, int& width, int& height,
                              std::string_view& colours, std::string& error) {
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    error = "not a picture";
    return false;
  }
  std::string_view rest = bytes.substr(kMagic.size());
  const std::size_t x = rest.find('x');
  const std::size_t colon = rest.find(':');
  if (x == std::string_view::npos || colon == std::string_view::npos || colon < x ||
      !ReadSide(rest.substr(0, x), width) || !ReadSide(rest.substr(x + 1, colon - x - 1), height)) {
    error = "picture size unreadable";
    return false;
  }
  if (width < 1 || height < 1) {
    error = "picture has no pixels";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  colours = rest.substr(colon + 1);
  return true;
}

std::shared_ptr<Picture> FakePictures::DecodeWithin(std::string_view bytes, const PictureFit& fit,
                                                    std::string& error) {
  error.clear();
  int width = 0;
  int height = 0;
  std::string_view colours;
  if (!ReadHeader(bytes, width, height, colours, error)) {
    ++decodeCount_;
    return nullptr;
  }
  const PictureSize fitted = FittedSize(width, height, fit.maxSide);
  if (static_cast<std::size_t>(fitted.width) * static_cast<std::size_t>(fitted.height) * 4 >
      fit.maxBytes) {
    ++decodeCount_;
    error = "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
  }
  std::uint32_t argb = 0;
  if (colours.find(',') == std::string_view::npos && ReadColour(colours, argb)) {
    ++decodeCount_;
    return std::make_shared<Picture>(fitted.width, fitted.height, argb);
  }
  return Pictures::DecodeWithin(bytes, fit, error);
}

std::shared_ptr<Picture> FakePictures::Decode(std::string_view bytes, std::string& error) {
  ++decodeCount_;
  error.clear();
  int width = 0;
  int height = 0;
  std::string_view colours;
  if (!ReadHeader(bytes, width, height, colours, error)) return nullptr;
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 > kMaxDecodedBytes) {
    error = "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::uint32_t argb = 0;
  if (colours.find(',') == std::string_view::npos) {
    if (!ReadColour(colours, argb)) {
      error = "picture colour unreadable";
      return nullptr;
    }
    return std::make_shared<Picture>(width, height, argb);
  }
  if (colours.size() != count * 9 - 1) {
    error = "picture pixel count does not match its size";
    return nullptr;
  }
  auto picture = std::make_shared<Picture>(width, height);
  for (std::size_t i = 0; i < count; ++i) {
    if ((i + 1 < count && colours[i * 9 + 8] != ',') ||
        !ReadColour(colours.substr(i * 9, 8), argb)) {
      error = "picture pixel unreadable";
      return nullptr;
    }
    picture->Pixels()[i] = argb;
  }
  return picture;
}

std::optional<std::string> FakePictures::Encode(const Picture& picture, Encoding::Format format,
                                                int quality) {
  encodings_.push_back(Encoding{format, quality, picture.Width(), picture.Height()});
  if (failEncoding_ || picture.Empty()) return std::nullopt;
  return Bytes(picture);
}

std::optional<std::string> FakePictures::EncodeJpeg(const Picture& picture, int quality) {
  return Encode(picture, Encoding::Format::Jpeg, quality);
}

std::optional<std::string> FakePictures::EncodePng(const Picture& picture) {
  return Encode(picture, Encoding::Format::Png, 0);
}

}  // namespace rorizar::fakes
