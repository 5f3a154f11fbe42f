#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace rorizar {

// The life flag of a view or component. It is cleared the moment the object is destroyed (not
// when its memory is freed at the end of the frame), so a weak handle sees it gone at once.
class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<bool>(true)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { *alive_ = false; }
  void End() { *alive_ = false; }
  bool Alive() const { return *alive_; }
  const std::shared_ptr<bool>& Flag() const { return alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

// A handle that may outlive its target: callbacks, spawned tasks and pictures arriving for a row
// that was rebuilt hold one and check it before touching anything.
template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(T* target, std::shared_ptr<const bool> alive) : target_(target), alive_(std::move(alive)) {}
  template <class U>
  Weak(const Weak<U>& other) : target_(other.target_), alive_(other.alive_) {}

  // Null when never set or when the target is gone: the caller says what happens then.
  T* Get() const { return (alive_ && *alive_) ? target_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  // Dereferencing says the target is certainly there; when it is not, that is a broken invariant
  // and the process stops here, loudly, rather than touching freed memory or null further on.
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  void Reset() {
    target_ = nullptr;
    alive_.reset();
  }
  // True when the handle was never set, as opposed to set and now gone.
  bool Unset() const { return alive_ == nullptr; }

 private:
  T* Checked() const {
    T* target = Get();
    if (target == nullptr) {
      std::fputs(Unset() ? "Dereferenced a weak handle that was never set\n"
                         : "Dereferenced a weak handle whose target is gone\n",
                 stderr);
      std::abort();
    }
    return target;
  }

  template <class U>
  friend class Weak;
  T* target_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

}  // namespace rorizar
