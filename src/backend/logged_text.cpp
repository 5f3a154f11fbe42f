#include "backend/logged_text.hpp"

#include "platform/secret_mask.hpp"

namespace rorizar {
namespace {

// Masking a large reply whole would cost the UI thread tens of milliseconds for a line that keeps
// its first few kilobytes, so only a window at its head is masked. Secrets are masked safely in any
// head (a value the window cuts short is masked to the window's end); a phone number the window
// cuts short may be left in the clear, but it lies within the window's last kPhoneSpan bytes
// (phone masking keeps lengths), which the line never keeps while the masked window is longer than
// what is kept by that much. When masks shrank the window below that, the whole body is masked.
constexpr std::size_t kWindow = kLoggedBodyLimit + 8192;
// More than the longest phone number: fifteen digits, "+" and two separators between groups.
constexpr std::size_t kPhoneSpan = 64;

std::string Masked(std::string_view text) {
  return MaskPhoneNumbers(MaskSecrets(text));
}

// `rest` is what the original body holds beyond what the masked text shows.
std::string Cut(std::string text, std::size_t rest) {
  std::size_t cut = kLoggedBodyLimit;
  // Never cut a UTF-8 character in two: back up to the start of the one that would be split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  rest += text.size() - cut;
  text.resize(cut);
  text += " (" + std::to_string(rest) + " more bytes)";
  return text;
}

}  // namespace

std::string LoggedBody(std::string_view body) {
  if (body.size() > kWindow) {
    std::string head = Masked(body.substr(0, kWindow));
    if (head.size() >= kLoggedBodyLimit + kPhoneSpan) {
      return Cut(std::move(head), body.size() - kWindow);
    }
  }
  std::string text = Masked(body);
  if (text.size() <= kLoggedBodyLimit) return text;
  return Cut(std::move(text), 0);
}

}  // namespace rorizar
