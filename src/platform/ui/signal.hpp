#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rorizar {

namespace signal_detail {

// What a signal and its connections share: the connections reach it weakly, so a connection
// that outlives its signal ends as a no-op, and a signal destroyed during its own emission
// leaves the emission a valid list to finish on.
struct SlotsBase {
  virtual ~SlotsBase() = default;
  virtual void Remove(std::uint64_t id) = 0;
  virtual bool Has(std::uint64_t id) const = 0;
};

}  // namespace signal_detail

// A handler's hold on a signal. It ends when it is destroyed, reset or moved over, so a member
// of the component that subscribed ends its subscriptions with it, whatever order the signal's
// owner and the subscriber go in.
class [[nodiscard]] Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<signal_detail::SlotsBase> slots, std::uint64_t id)
      : slots_(std::move(slots)), id_(id) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept
      : slots_(std::move(other.slots_)), id_(std::exchange(other.id_, 0)) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      slots_ = std::move(other.slots_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (auto slots = slots_.lock(); slots && id_ != 0) slots->Remove(id_);
    slots_.reset();
    id_ = 0;
  }
  // False once disconnected, or once the signal is gone or cleared.
  bool Connected() const {
    auto slots = slots_.lock();
    return slots && id_ != 0 && slots->Has(id_);
  }

 private:
  std::weak_ptr<signal_detail::SlotsBase> slots_;
  std::uint64_t id_ = 0;
};

// An event with any number of handlers. Emission works on a snapshot: a handler may connect or
// disconnect handlers, or destroy the view that owns the signal, without disturbing the call.
//
// Two ways in: `Connect` gives a scoped `Connection` for a subscriber whose life is its own (a
// controller listening to the map); `AddListener` adds a handler that lives as long as the
// signal, for the element's own bindings, which go with it anyway.
template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  // A copied element gets no handlers: they were bound to the original.
  Signal(const Signal&) : slots_(std::make_shared<Slots>()) {}
  Signal& operator=(const Signal&) { return *this; }

  Connection Connect(Handler handler) {
    return Connection(slots_, slots_->Add(std::move(handler)));
  }
  void AddListener(Handler handler) { slots_->Add(std::move(handler)); }

  void Clear() { slots_->list.clear(); }
  void RemoveAllListeners() { Clear(); }
  std::size_t Count() const { return slots_->list.size(); }

  void Emit(Args... args) {
    // Kept alive through the loop: a handler may destroy the signal's owner.
    const std::shared_ptr<Slots> slots = slots_;
    const std::vector<Slot> snapshot = slots->list;
    for (const Slot& slot : snapshot) {
      // A handler disconnected by an earlier one in this emission no longer runs.
      if (!slots->Has(slot.id)) continue;
      (*slot.handler)(args...);
    }
  }

 private:
  struct Slot {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  struct Slots final : signal_detail::SlotsBase {
    std::uint64_t Add(Handler handler) {
      const std::uint64_t id = nextId++;
      list.push_back({id, std::make_shared<Handler>(std::move(handler))});
      return id;
    }
    void Remove(std::uint64_t id) override {
      std::erase_if(list, [id](const Slot& s) { return s.id == id; });
    }
    bool Has(std::uint64_t id) const override {
      for (const Slot& s : list) {
        if (s.id == id) return true;
      }
      return false;
    }
    std::uint64_t nextId = 1;
    std::vector<Slot> list;
  };

  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace rorizar
