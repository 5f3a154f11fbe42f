#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace rorizar {

template <class Signature>
class OnceCallback;

// A callback that runs at most once: a reply, a completion, an answer. It is move-only, so it
// can hold what cannot be copied (a resolver, a unique_ptr), and calling it consumes it:
// `std::move(done)(value)`. An empty one is falsy, and calling it does nothing.
template <class R, class... Args>
class OnceCallback<R(Args...)> {
 public:
  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}  // NOLINT: reads like an empty function at a call site
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceCallback> &&
                                              std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
  OnceCallback(F&& f)  // NOLINT: converts from any callable, as std::function does
      : call_(std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(f))) {}

  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  explicit operator bool() const { return call_ != nullptr; }

  R operator()(Args... args) && {
    // Taken out first: the call may destroy whatever holds this callback.
    std::unique_ptr<Callable> call = std::move(call_);
    if constexpr (std::is_void_v<R>) {
      if (call) call->Invoke(std::forward<Args>(args)...);
    } else {
      return call->Invoke(std::forward<Args>(args)...);
    }
  }

 private:
  struct Callable {
    virtual ~Callable() = default;
    virtual R Invoke(Args... args) = 0;
  };
  template <class F>
  struct Holder final : Callable {
    template <class G>
    explicit Holder(G&& g) : f(std::forward<G>(g)) {}
    R Invoke(Args... args) override { return f(std::forward<Args>(args)...); }
    F f;
  };

  std::unique_ptr<Callable> call_;
};

}  // namespace rorizar
