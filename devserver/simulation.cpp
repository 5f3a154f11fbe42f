#include "simulation.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

namespace rorizar::devserver {

namespace {
// Even with nothing due the thread looks again now and then, so that orders left from an earlier
// run or a clock that jumped are never stuck.
constexpr std::int64_t kLongestWaitMs = 1000;
}  // namespace

Simulation::Simulation(OrderStore& orders, int stepMs, std::optional<int> refuseVolume, Logger log)
    : orders_(orders), stepMs_(stepMs), refuseVolume_(refuseVolume), log_(std::move(log)) {
  thread_ = std::thread([this] { Run(); });
}

Simulation::~Simulation() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Simulation::Wake() {
  {
    std::lock_guard guard(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void Simulation::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    std::int64_t waitMs = kLongestWaitMs;
    lock.unlock();
    try {
      const auto now = NowMs();
      if (const int moved = orders_.AdvanceDue(now, stepMs_, refuseVolume_); moved > 0) {
        log_("simulation: " + std::to_string(moved) + " order(s) moved on");
      }
      if (const auto next = orders_.NextDueMs()) {
        waitMs = std::clamp<std::int64_t>(*next - NowMs(), 0, kLongestWaitMs);
      }
    } catch (const std::exception& error) {
      log_(std::string("simulation: ") + error.what());
    }
    lock.lock();
    if (waitMs > 0) {
      wake_.wait_for(lock, std::chrono::milliseconds(waitMs),
                     [this] { return woken_ || stopping_; });
    }
    woken_ = false;
  }
}

}  // namespace rorizar::devserver
