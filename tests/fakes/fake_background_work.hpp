#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include "platform/background_work.hpp"

namespace rorizar::fakes {

// Background work done in the completions step, on the test's own thread, so that a test sees it
// happen at a known point. Work asked for while the step runs waits for the next one, as it would
// for a real worker; `Hold` keeps it waiting so that a test can act while the work is under way.
class FakeBackgroundWork final : public BackgroundWork {
 public:
  void Run(std::function<void()> work, OnceCallback<void()> then) override {
    jobs_.push_back(Job{std::move(work), std::move(then)});
  }

  void DeliverCompletions() override {
    if (held_) return;
    std::deque<Job> jobs;
    jobs.swap(jobs_);
    for (Job& job : jobs) {
      job.work();
      job.work = nullptr;
      if (job.then) std::move(job.then)();
    }
  }

  void Hold(bool held) { held_ = held; }
  std::size_t Waiting() const { return jobs_.size(); }

 private:
  struct Job {
    std::function<void()> work;
    OnceCallback<void()> then;
  };
  std::deque<Job> jobs_;
  bool held_ = false;
};

}  // namespace rorizar::fakes
