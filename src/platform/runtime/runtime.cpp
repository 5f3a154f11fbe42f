#include "platform/runtime/runtime.hpp"

#include <cstdio>
#include <cstdlib>

namespace rorizar {

namespace {
// Live runtimes, newest last; the newest one still alive is current.
std::vector<Runtime*>& LiveRuntimes() {
  static std::vector<Runtime*> runtimes;
  return runtimes;
}

// Freeing a stopped routine's frame runs the destructors of its locals, and those may stop more
// routines (a guard that removes the view it put up), which retires them while this runs: the
// list is taken out before freeing, and freeing goes on until nothing new arrives.
void FreeRetired(std::vector<Task<void>>& retired) {
  while (!retired.empty()) {
    std::vector<Task<void>> freeing;
    freeing.swap(retired);
  }
}
}  // namespace

Runtime::Runtime(Clock& clock, Log& log) : clock_(clock), log_(log) {
  LiveRuntimes().push_back(this);
  lastNow_ = clock_.Now();
  time_ = lastNow_;
}

Runtime::~Runtime() {
  // Frames may still be suspended in waits when the app shuts down or a test ends; destroying
  // their roots destroys every frame they own, and each wait deregisters itself on the way.
  FreeRetired(retired_);
  spawned_.clear();
  FreeRetired(retired_);
  std::erase(LiveRuntimes(), this);
}

Runtime& Runtime::Current() {
  Runtime* current = TryCurrent();
  if (current == nullptr) {
    std::fputs("No runtime is current: the UI thread's runtime must exist first\n", stderr);
    std::abort();
  }
  return *current;
}

Runtime* Runtime::TryCurrent() {
  return LiveRuntimes().empty() ? nullptr : LiveRuntimes().back();
}

void Runtime::On(FrameStep step, std::function<void()> work) {
  steps_[static_cast<int>(step)].push_back(std::move(work));
}

void Runtime::RunFrame() {
  const double now = clock_.Now();
  deltaTime_ = started_ ? static_cast<float>(now - lastNow_) : 0.0f;
  lastNow_ = now;
  time_ = now;
  ++frame_;
  started_ = true;

  auto run = [this](FrameStep step) {
    // By index: work registered while a step runs joins the end of that step's list.
    auto& list = steps_[static_cast<int>(step)];
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto work = list[i];
      work();
    }
  };
  run(FrameStep::Completions);
  input_.Deliver();
  run(FrameStep::Input);
  run(FrameStep::Update);
  scheduler_.ResumeDue(frame_, time_);
  run(FrameStep::Waits);
  tweens_.Advance(time_);
  run(FrameStep::Fades);
  run(FrameStep::Destroy);
  EndFrame();
  run(FrameStep::Render);
}

void Runtime::EndFrame() {
  FreeRetired(retired_);
  std::erase_if(spawned_, [](const Task<void>& t) { return t.Done(); });
}

}  // namespace rorizar
