#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/accessibility_mirror.hpp"

namespace rorizar {

// The accessibility mirror's changes on their way into the page's DOM, spread over frames: a
// screen full of new rows is dozens of elements, each a few DOM writes, and writing them all in
// the frame that shows the screen holds that frame far longer than drawing it. A screen reader
// reads the mirror a moment later; nothing of it has to be in the same frame. Removals go at once,
// a node changed again while it waits is written once with its latest state, and the reading
// order follows when no node is left waiting, so that it never names an element not yet there.
class MirrorWrites {
 public:
  struct Sink {
    std::function<void(const MirrorNode&)> set;
    std::function<void(const std::string& key)> remove;
    std::function<void(const std::vector<std::string>& order)> order;
  };

  // At least this many nodes are written in each frame, however long they take (a node is a few
  // tenths of a millisecond on a loaded phone).
  static constexpr std::size_t kEachFrame = 2;

  void Take(const MirrorChanges& changes);
  // Every node anew (the page's scale changed), with the reading order.
  void TakeAll(const std::vector<MirrorNode>& nodes, std::vector<std::string> order);
  // Writes what waits: removals, then nodes while `timeLeft()` says so (and at least kEachFrame),
  // then the reading order once nothing else waits.
  void Write(const Sink& sink, const std::function<bool()>& timeLeft);
  bool Waiting() const { return !queue_.empty() || !removals_.empty() || order_.has_value(); }

 private:
  void Put(const MirrorNode& node);

  std::deque<std::string> queue_;
  std::unordered_map<std::string, MirrorNode> latest_;
  std::vector<std::string> removals_;
  std::optional<std::vector<std::string>> order_;
};

}  // namespace rorizar
