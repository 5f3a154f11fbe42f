#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace rorizar {

// State shared by every task frame. A frame learns who awaits it only when it is awaited, so the
// chain of awaiters is walked at resume time, not at creation: that is what lets a routine be
// stopped from the outside even when its innermost wait was registered before it was started.
class PromiseBase {
 public:
  bool StoppedInChain() const {
    for (const PromiseBase* p = this; p != nullptr; p = p->awaiter_) {
      if (p->stopped_) return true;
    }
    return false;
  }
  void Stop() { stopped_ = true; }

  // Plumbing between a frame and its awaiter; only the task machinery touches these.
  std::coroutine_handle<> continuation_;
  PromiseBase* awaiter_ = nullptr;
  std::exception_ptr error_;
  bool stopped_ = false;
};

template <class P>
struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    auto& promise = h.promise();
    if (promise.continuation_) return promise.continuation_;
    return std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

template <class T>
class Task;

// Awaiting (or taking the result of) a Task that holds no coroutine: a default-made or moved-from
// task. It is an error the awaiter can catch, not undefined behaviour.
class EmptyTaskError : public std::logic_error {
 public:
  EmptyTaskError() : std::logic_error("awaited an empty task (default-made or moved from)") {}
};

namespace detail {

template <class T>
struct TaskPromise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  std::suspend_never initial_suspend() const noexcept { return {}; }
  FinalAwaiter<TaskPromise> final_suspend() const noexcept { return {}; }
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  void unhandled_exception() noexcept { error_ = std::current_exception(); }
  T Take() {
    if (error_) std::rethrow_exception(error_);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  std::suspend_never initial_suspend() const noexcept { return {}; }
  FinalAwaiter<TaskPromise> final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() noexcept { error_ = std::current_exception(); }
  void Take() {
    if (error_) std::rethrow_exception(error_);
  }
};

}  // namespace detail

// The promise of the frame doing the awaiting, when it is one of ours; other coroutine types are
// allowed to await tasks and simply take no part in stopping.
template <class P>
PromiseBase* AsPromiseBase(std::coroutine_handle<P> h) {
  if constexpr (std::is_base_of_v<PromiseBase, P>) {
    return &h.promise();
  } else {
    return nullptr;
  }
}

// NOTE: g++ 12 destroys some temporaries of a co_await expression twice: a braced awaitable
// (`co_await Awaiter{...}`) and a capturing lambda written inside the expression. Name such a
// value first (`auto reply = [self](...) {...}; Task<void> t = Fetch(std::move(reply)); co_await
// t;`). Calls returning an awaitable and by-value arguments are not affected.
//
// An eager coroutine, like an async method: calling it runs the body up to its first suspension.
// Move-only; the Task owns its frame, so destroying a Task destroys a suspended frame with every
// wait it holds. A failure is rethrown in whoever awaits it.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  // True when the task ended with a failure (only meaningful once Done()).
  bool Failed() const { return handle_ && handle_.done() && handle_.promise().error_ != nullptr; }
  std::exception_ptr Error() const { return handle_ ? handle_.promise().error_ : nullptr; }
  // The result of a finished task; rethrows its failure.
  decltype(auto) Result() {
    if (!handle_) throw EmptyTaskError();
    return handle_.promise().Take();
  }
  void Stop() {
    if (handle_) handle_.promise().Stop();
  }

  auto operator co_await() && noexcept { return Awaiter{handle_}; }
  auto operator co_await() & noexcept { return Awaiter{handle_}; }

 private:
  struct Awaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> outer) noexcept {
      inner.promise().continuation_ = outer;
      inner.promise().awaiter_ = AsPromiseBase(outer);
    }
    T await_resume() {
      if (!inner) throw EmptyTaskError();
      if constexpr (std::is_void_v<T>) {
        inner.promise().Take();
      } else {
        return inner.promise().Take();
      }
    }
  };

  void Reset() {
    if (handle_) {
      handle_.destroy();
      handle_ = {};
    }
  }

  Handle handle_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}
}  // namespace detail

}  // namespace rorizar
