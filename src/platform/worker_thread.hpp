#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background_work.hpp"
#include "platform/log.hpp"

namespace rorizar {

// Background work on one thread of its own, started by the first Run. One thread is enough: the
// work it takes is rare (a machine list now and then) and runs in order, so a later list never
// lands before an earlier one. Destroying it waits for the work under way, drops the rest.
class WorkerThread final : public BackgroundWork {
 public:
  explicit WorkerThread(Log& log) : log_(log) {}
  ~WorkerThread() override;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Run(std::function<void()> work, OnceCallback<void()> then) override;
  void DeliverCompletions() override;

  // Waits up to `seconds` of real time for the work asked for so far to be done (its `then` still
  // waits for DeliverCompletions). True when it is. A client on virtual time gives the worker this
  // much each frame, as it gives a reply on the network, so that virtual time does not race ahead.
  bool WaitForWork(double seconds);

 private:
  struct Job {
    std::function<void()> work;
    OnceCallback<void()> then;
  };
  void Work();

  Log& log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> waiting_;
  std::vector<OnceCallback<void()>> finished_;
  bool working_ = false;  // a work is under way
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace rorizar
