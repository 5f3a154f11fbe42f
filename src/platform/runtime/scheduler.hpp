#pragma once

#include <coroutine>
#include <cstdint>
#include <map>

#include "platform/runtime/task.hpp"

namespace rorizar {

class Scheduler;

// One suspended wait. It lives inside the suspended frame (it is the awaiter), registers itself
// while suspended and deregisters in its destructor, so destroying a frame leaves nothing behind
// in the scheduler.
class WaitNode {
 public:
  WaitNode() = default;
  WaitNode(const WaitNode&) = delete;
  WaitNode& operator=(const WaitNode&) = delete;
  virtual ~WaitNode();

  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Register(h, AsPromiseBase(h));
  }
  void await_resume() const noexcept {}

 protected:
  // Tested once per frame, from the frame after the one that created the wait.
  virtual bool Due(double now) = 0;
  double CreatedAt() const { return createdAt_; }

 private:
  friend class Scheduler;
  void Register(std::coroutine_handle<> h, const PromiseBase* owner);

  Scheduler* scheduler_ = nullptr;
  std::uint64_t id_ = 0;
  std::uint64_t createdFrame_ = 0;
  double createdAt_ = 0;
  std::coroutine_handle<> handle_;
  const PromiseBase* owner_ = nullptr;
};

class Scheduler {
 public:
  ~Scheduler();
  // The waits step: every wait created before this frame whose condition holds is resumed, in
  // the order the waits were created. Waits created while this runs are left for the next frame.
  void ResumeDue(std::uint64_t frame, double now);
  std::size_t Pending() const { return waits_.size(); }

 private:
  friend class WaitNode;
  void Add(WaitNode& node);
  void Remove(WaitNode& node);

  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, WaitNode*> waits_;
};

}  // namespace rorizar
