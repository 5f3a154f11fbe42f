#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/input.hpp"
#include "platform/runtime/scheduler.hpp"
#include "platform/runtime/sequence_ended.hpp"
#include "platform/runtime/task.hpp"
#include "platform/runtime/tweens.hpp"

namespace rorizar {

// The steps of one frame, in the order they run.
enum class FrameStep {
  Completions,  // platform completions: HTTP replies, location, web view, gallery, push
  Input,        // taps, typed text, keys
  Update,       // Update() of every active component
  Waits,        // due waits resume (run by the runtime itself)
  Fades,        // animations advance (run by the runtime itself)
  Destroy,      // what was destroyed during the frame is freed
  Render,       // drawing, desktop only
};

// The UI thread's frame loop and everything that hangs off it: the clock, waits, spawned tasks,
// stopped routines awaiting destruction, animations and input. One runtime is current at a time.
class Runtime {
 public:
  Runtime(Clock& clock, Log& log);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static Runtime* TryCurrent();

  // Registers work for a step of every frame; steps Waits and Fades belong to the runtime.
  void On(FrameStep step, std::function<void()> work);
  void RunFrame();

  double Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  std::uint64_t FrameCount() const { return frame_; }

  Scheduler& scheduler() { return scheduler_; }
  Tweens& tweens() { return tweens_; }
  Input& input() { return input_; }
  Log& log() { return log_; }

  // Starts a task nobody awaits; a failure is written to the log, the end of a sequence whose
  // scene went (SequenceEnded) is not.
  template <class T>
  void Spawn(Task<T> task) {
    spawned_.push_back(SpawnRoot(std::move(task), log_));
  }
  // Takes a stopped routine's frame for destruction at the end of the frame. Destroying it at
  // once would be unsafe when the routine itself caused the stop while it was running.
  void Retire(Task<void> task) { retired_.push_back(std::move(task)); }
  std::size_t SpawnedCount() const { return spawned_.size(); }

 private:
  template <class T>
  static Task<void> SpawnRoot(Task<T> task, Log& log) {
    try {
      co_await std::move(task);
    } catch (const SequenceEnded&) {
    } catch (const std::exception& e) {
      log.Error(std::string("Unhandled failure in a task: ") + e.what());
    } catch (...) {
      log.Error("Unhandled failure in a task");
    }
  }
  void EndFrame();

  Clock& clock_;
  Log& log_;
  double time_ = 0;
  double lastNow_ = 0;
  float deltaTime_ = 0;
  std::uint64_t frame_ = 0;
  bool started_ = false;
  Scheduler scheduler_;
  Tweens tweens_;
  Input input_;
  std::vector<std::function<void()>> steps_[7];
  std::vector<Task<void>> spawned_;
  std::vector<Task<void>> retired_;
};

// Shorthands for the current runtime.
template <class T>
void Spawn(Task<T> task) {
  Runtime::Current().Spawn(std::move(task));
}
inline float DeltaTime() {
  return Runtime::Current().DeltaTime();
}

}  // namespace rorizar
