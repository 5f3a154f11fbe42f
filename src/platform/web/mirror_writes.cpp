/*
 * Keeps pending DOM writes until a frame has room for them. Nodes wait in two parts: the queue
 * holds keys in order, the map their latest state.
 */
#include "platform/web/mirror_writes.hpp"

namespace rorizar {

void MirrorWrites::Put(const MirrorNode& node) {
  auto [it, fresh] = latest_.insert_or_assign(node.key, node);
  // A key already waiting keeps its place and only its state is replaced.
  if (fresh) queue_.push_back(it->first);
}

void MirrorWrites::Take(const MirrorChanges& changes) {
  for (const std::string& key : changes.removed) {
    latest_.erase(key);
    removals_.push_back(key);
  }
  for (const MirrorNode& node : changes.added) Put(node);
  for (const MirrorNode& node : changes.changed) Put(node);
  if (!changes.order.empty()) order_ = changes.order;
}

void MirrorWrites::TakeAll(const std::vector<MirrorNode>& nodes, std::vector<std::string> order) {
  for (const MirrorNode& node : nodes) Put(node);
  order_ = std::move(order);
}

void MirrorWrites::Write(const Sink& sink, const std::function<bool()>& timeLeft) {
  for (const std::string& key : removals_) sink.remove(key);
  removals_.clear();
  std::size_t written = 0;
  // With five nodes waiting and no time left, three calls write 2, 2 and 1, and the third also
  // sends the order.
  while (!queue_.empty() && (written < kEachFrame || timeLeft())) {
    const std::string key = std::move(queue_.front());
    queue_.pop_front();
    auto it = latest_.find(key);
    // Removed while it waited.
    if (it == latest_.end()) continue;
    sink.set(it->second);
    latest_.erase(it);
    ++written;
  }
  if (queue_.empty() && order_) {
    sink.order(*order_);
    order_.reset();
  }
}

}  // namespace rorizar
