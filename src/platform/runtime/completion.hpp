#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/task.hpp"

namespace rorizar {

// Bridges a platform callback to a task: the task awaits the Completion, the platform calls the
// Resolver. The resolver may outlive the awaiting frame (the frame was destroyed, or its routine
// stopped); it then only drops the value.
template <class T>
class Completion {
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
    const PromiseBase* owner = nullptr;
  };

 public:
  class Resolver {
   public:
    void operator()(T value) const {
      auto state = state_;  // resuming may release the last other reference
      if (!state || state->value) return;
      state->value.emplace(std::move(value));
      if (state->waiter) {
        auto h = std::exchange(state->waiter, {});
        if (state->owner == nullptr || !state->owner->StoppedInChain()) h.resume();
      }
    }

   private:
    friend class Completion;
    explicit Resolver(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  Completion() : state_(std::make_shared<State>()) {}
  Resolver MakeResolver() const { return Resolver{state_}; }

  auto operator co_await() { return Awaiter{state_}; }

 private:
  // A class member rather than a local class of operator co_await: a local class may not declare
  // the member template that await_suspend has to be.
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      state->waiter = h;
      state->owner = AsPromiseBase(h);
    }
    T await_resume() { return std::move(*state->value); }
    ~Awaiter() {
      if (state) state->waiter = {};
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace rorizar
