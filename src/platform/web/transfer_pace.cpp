#include "platform/web/transfer_pace.hpp"

#include <algorithm>

namespace rorizar {

TransferPace::TransferPace(double startSeconds, double bytesPerSecond, double windowSeconds)
    : bytesPerSecond_(std::max(1.0, bytesPerSecond)),
      windowSeconds_(std::max(1.0, windowSeconds)),
      windowStart_(startSeconds) {}

void TransferPace::Moved(std::size_t bytes, double nowSeconds) {
  if (stalled_) return;
  movedInWindow_ += static_cast<double>(bytes);
  const double elapsed = nowSeconds - windowStart_;
  if (elapsed < windowSeconds_) return;
  // Judged over whole windows: a burst early in a window cannot hide a silence that fills the
  // rest of it for longer than one more window.
  if (movedInWindow_ < bytesPerSecond_ * elapsed) {
    stalled_ = true;
    return;
  }
  windowStart_ = nowSeconds;
  movedInWindow_ = 0;
}

}  // namespace rorizar
