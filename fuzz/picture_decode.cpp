// Arbitrary bytes into the picture decoder: it must refuse with a reason or hand back a picture
// within the size limits, and never crash, hang or touch memory it does not own (the sanitizers
// watch the codecs' writes into the picture).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop/desktop_pictures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rorizar::DesktopPictures pictures;
  std::string error;
  const auto picture =
      pictures.Decode(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!picture) {
    if (error.empty()) std::abort();
    return 0;
  }
  const long long width = picture->Width();
  const long long height = picture->Height();
  if (width <= 0 || height <= 0 || width > rorizar::DesktopPictures::kMaxSide ||
      height > rorizar::DesktopPictures::kMaxSide ||
      static_cast<unsigned long long>(width * height) * 4 >
          rorizar::DesktopPictures::kMaxDecodedBytes) {
    std::abort();
  }
  return 0;
}
