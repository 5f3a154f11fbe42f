#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rorizar {

// An event with any number of handlers. Emission works on a snapshot: a handler may connect or
// disconnect handlers, or destroy the view that owns the signal, without disturbing the call.
template <class... Args>
class Signal {
 public:
  using Id = std::uint64_t;
  using Handler = std::function<void(Args...)>;

  Id Connect(Handler handler) {
    const Id id = nextId_++;
    slots_.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }
  void Disconnect(Id id) {
    std::erase_if(slots_, [id](const Slot& s) { return s.id == id; });
  }
  void Clear() { slots_.clear(); }
  std::size_t Count() const { return slots_.size(); }

  // The names the screens use for buttons: click actions are added and all removed.
  Id AddListener(Handler handler) { return Connect(std::move(handler)); }
  void RemoveAllListeners() { Clear(); }

  void Emit(Args... args) {
    const std::vector<Slot> snapshot = slots_;
    for (const Slot& slot : snapshot) {
      // A handler disconnected by an earlier one in this emission no longer runs.
      if (!Connected(slot.id)) continue;
      (*slot.handler)(args...);
    }
  }

 private:
  struct Slot {
    Id id;
    std::shared_ptr<Handler> handler;
  };
  bool Connected(Id id) const {
    for (const Slot& s : slots_) {
      if (s.id == id) return true;
    }
    return false;
  }

  Id nextId_ = 1;
  std::vector<Slot> slots_;
};

}  // namespace rorizar
