/*
 * Ties suspended coroutines to the frame loop. Awaiting a wait registers it with the current
 * runtime under a rising id, and ResumeDue walks the ids in order, resuming what is due. The map
 * holds bare pointers, so whichever of node and scheduler dies first clears the link.
 */
#include "platform/runtime/scheduler.hpp"

#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"

namespace rorizar {

WaitNode::~WaitNode() {
  if (scheduler_ != nullptr) scheduler_->Remove(*this);
}

void WaitNode::Register(std::coroutine_handle<> h, const PromiseBase* owner) {
  Runtime& rt = Runtime::Current();
  handle_ = h;
  owner_ = owner;
  createdFrame_ = rt.FrameCount();
  createdAt_ = rt.Time();
  rt.scheduler().Add(*this);
}

bool SecondsWait::Due(double now) {
  // A 1 s wait created at 2.0 is due from about 2.9999.
  return now + kDueSlack >= CreatedAt() + seconds_;
}

Scheduler::~Scheduler() {
  for (auto& [id, node] : waits_) node->scheduler_ = nullptr;
}

void Scheduler::Add(WaitNode& node) {
  node.scheduler_ = this;
  node.id_ = nextId_++;
  waits_.emplace(node.id_, &node);
}

void Scheduler::Remove(WaitNode& node) {
  waits_.erase(node.id_);
  node.scheduler_ = nullptr;
}

void Scheduler::ResumeDue(std::uint64_t frame, double now) {
  const std::uint64_t last = nextId_ - 1;
  for (auto it = waits_.begin(); it != waits_.end() && it->first <= last;) {
    const std::uint64_t id = it->first;
    WaitNode* node = it->second;
    if (node->owner_ != nullptr && node->owner_->StoppedInChain()) {
      // A stopped routine never resumes; its frame is destroyed by whoever owns it.
      Remove(*node);
    } else if (node->createdFrame_ < frame && node->Due(now)) {
      // Unlinked before resuming, since the resumed frame may destroy this node; node must not be
      // touched afterwards.
      Remove(*node);
      node->handle_.resume();  // may destroy other waits: look the next one up by key
    }
    it = waits_.upper_bound(id);
  }
}

}  // namespace rorizar
