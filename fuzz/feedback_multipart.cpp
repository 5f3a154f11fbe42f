// Arbitrary bytes down the feedback path, both sides: the client decodes a picked photo, encodes
// it as the JPEG it sends and builds the multipart form; the development backend then checks the
// parts as it does on arrival. Nothing may crash; the form holds the photo first and the text
// second, byte for byte; and a photo the client managed to encode is always one the backend
// takes, at its size. Raw bytes sent as the photo are checked too: refused or taken, never more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backend/request_builders.hpp"
#include "devserver/pictures.hpp"
#include "platform/desktop/desktop_pictures.hpp"

namespace {

using namespace rorizar;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "feedback_multipart: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first line is the message, the rest the photo.
  const std::size_t split = bytes.find('\n');
  const std::string text(bytes.substr(0, split));
  const std::string photo(split == std::string_view::npos ? std::string_view()
                                                          : bytes.substr(split + 1));

  (void)devserver::CheckJpeg(photo);

  static DesktopPictures pictures;
  std::string error;
  std::optional<std::string> encoded;
  const auto picked = pictures.DecodeFitting(photo, 256, error);
  if (picked) {
    encoded = pictures.EncodeJpeg(*picked, 75);
    if (!encoded) Broken("a decoded photo could not be encoded");
  }

  const HttpRequest request =
      BuildMultipartPost("http://127.0.0.1:1/api/v1/feedback", text, encoded, "t", "k");
  if (!request.multipart) Broken("no form");
  const auto& parts = *request.multipart;
  if (parts.size() != (encoded ? 2u : 1u)) Broken("wrong number of parts");
  if (parts.back().name != "text" || parts.back().data != text) Broken("the text part changed");
  if (encoded) {
    if (parts.front().name != "feedbackImage" || parts.front().data != *encoded) {
      Broken("the photo part changed");
    }
    const auto check = devserver::CheckJpeg(parts.front().data);
    if (!check.ok) Broken("the backend refused a photo the client encoded");
    if (check.width != picked->Width() || check.height != picked->Height()) {
      Broken("the backend read another size than the client sent");
    }
  }
  return 0;
}
