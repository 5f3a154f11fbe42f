#include "platform/ui/component.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/sequence_ended.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

namespace {

Task<void> RoutineRoot(Task<void> routine, Log& log, std::string owner) {
  try {
    co_await std::move(routine);
  } catch (const SequenceEnded&) {
  } catch (const std::exception& e) {
    log.Error("Routine of " + owner + " failed: " + e.what());
  } catch (...) {
    log.Error("Routine of " + owner + " failed");
  }
}

void RetireOrDrop(Task<void> task) {
  task.Stop();
  if (Runtime* rt = Runtime::TryCurrent()) {
    rt->Retire(std::move(task));
  }
  // Without a runtime nothing can resume the frame; it is freed right here.
}

}  // namespace

Component::~Component() = default;

Scene& Component::scene() const {
  return *view_->scene();
}

Platform& Component::platform() const {
  return view_->scene()->platform();
}

bool Component::InScene() const {
  return view_ != nullptr && view_->scene() != nullptr;
}

bool Component::ActiveAndEnabled() const {
  return !Destroyed() && view_ != nullptr && view_->ActiveInHierarchy();
}

void Component::StartRoutine(Task<void> routine) {
  if (!ActiveAndEnabled() || view_->scene() == nullptr) {
    // A routine of an inactive component could never be ended by its deactivation; refusing it
    // keeps the rule that routines run only while their view is active.
    if (view_ != nullptr && view_->scene() != nullptr) {
      platform().log.Warning("Routine refused: " + std::string(TypeName()) + " on " +
                             view_->Path() + " is not active");
    }
    RetireOrDrop(std::move(routine));
    return;
  }
  SweepRoutines();
  routines_.push_back(RoutineRoot(std::move(routine), platform().log, std::string(TypeName())));
}

void Component::StopRoutines() {
  std::vector<Task<void>> stopped;
  stopped.swap(routines_);
  for (auto& task : stopped) {
    if (!task.Done()) RetireOrDrop(std::move(task));
  }
}

std::size_t Component::RunningRoutines() const {
  std::size_t n = 0;
  for (const auto& t : routines_) n += t.Done() ? 0 : 1;
  return n;
}

void Component::SweepRoutines() {
  std::erase_if(routines_, [](const Task<void>& t) { return t.Done(); });
}

}  // namespace rorizar
