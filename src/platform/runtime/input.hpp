#pragma once

#include <functional>
#include <vector>

namespace rorizar {

enum class Key { Back, Screenshot, Enter, Tab };

// Input arrives between frames and is delivered in one step of the next frame, so that every
// component sees a key as "down" for exactly one frame and taps never interleave with Update.
class Input {
 public:
  // Queued until the input step of the next frame.
  void Post(std::function<void()> event) { queued_.push_back(std::move(event)); }
  void PostKey(Key key) {
    Post([this, key] { down_.push_back(key); });
  }

  bool GetKeyDown(Key key) const {
    for (Key k : down_) {
      if (k == key) return true;
    }
    return false;
  }

  // The input step: runs everything queued before this frame began.
  void Deliver() {
    down_.clear();
    std::vector<std::function<void()>> events;
    events.swap(queued_);
    for (auto& e : events) e();
  }
  bool HasQueued() const { return !queued_.empty(); }

 private:
  std::vector<std::function<void()>> queued_;
  std::vector<Key> down_;
};

}  // namespace rorizar
