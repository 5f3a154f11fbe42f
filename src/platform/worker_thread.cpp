#include "platform/worker_thread.hpp"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace rorizar {

WorkerThread::~WorkerThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::Run(std::function<void()> work, OnceCallback<void()> then) {
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(Job{std::move(work), std::move(then)});
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

void WorkerThread::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    working_ = true;
    lock.unlock();
    // Work that lets a failure out ends there; the thread goes on with the next.
    try {
      job.work();
    } catch (const std::exception& e) {
      log_.Error(std::string("Background work failed: ") + e.what());
    } catch (...) {
      log_.Error("Background work failed");
    }
    // Freed here, with whatever it captured, rather than on the UI thread.
    job.work = nullptr;
    lock.lock();
    working_ = false;
    if (job.then) finished_.push_back(std::move(job.then));
    if (waiting_.empty()) idle_.notify_all();
  }
}

bool WorkerThread::WaitForWork(double seconds) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [this] { return !working_ && waiting_.empty(); });
}

void WorkerThread::DeliverCompletions() {
  std::vector<OnceCallback<void()>> finished;
  {
    const std::lock_guard lock(mutex_);
    finished.swap(finished_);
  }
  // A `then` may ask for more work; it is delivered in a later step, not this one.
  for (OnceCallback<void()>& then : finished) std::move(then)();
}

}  // namespace rorizar
