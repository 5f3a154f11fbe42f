#pragma once

#include <cstddef>

namespace rorizar {

// The low-speed rule the desktop's transfers follow: a transfer that moves fewer than
// `bytesPerSecond` over `windowSeconds` in a row is taken for a dead connection. The window
// starts when the request is sent, so waiting for the reply's head counts as well.
class TransferPace {
 public:
  TransferPace(double startSeconds, double bytesPerSecond, double windowSeconds);

  // `bytes` more arrived by `nowSeconds` (0 when the page only checks in).
  void Moved(std::size_t bytes, double nowSeconds);
  bool Stalled() const { return stalled_; }

 private:
  double bytesPerSecond_;
  double windowSeconds_;
  double windowStart_;
  double movedInWindow_ = 0;
  bool stalled_ = false;
};

}  // namespace rorizar
