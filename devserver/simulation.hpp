#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "order_store.hpp"

namespace rorizar::devserver {

// The simulated machines: a thread that moves every order on at its due time, whoever asks for it
// and whether or not anyone does, so that the history shows the same states as the order
// endpoint.
class Simulation {
 public:
  using Logger = std::function<void(const std::string&)>;

  Simulation(OrderStore& orders, int stepMs, std::optional<int> refuseVolume, Logger log);
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;
  ~Simulation();

  int StepMs() const { return stepMs_; }
  // A new order exists: its first step may be due sooner than the one being waited for.
  void Wake();

 private:
  void Run();

  OrderStore& orders_;
  const int stepMs_;
  const std::optional<int> refuseVolume_;
  Logger log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace rorizar::devserver
