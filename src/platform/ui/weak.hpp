#pragma once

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

  T* Get() const { return (alive_ && *alive_) ? target_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() {
    target_ = nullptr;
    alive_.reset();
  }
  // True when the handle was never set, as opposed to set and now gone.
  bool Unset() const { return alive_ == nullptr; }

 private:
  template <class U>
  friend class Weak;
  T* target_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

}  // namespace rorizar
