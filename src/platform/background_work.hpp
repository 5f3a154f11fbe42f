#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/runtime/completion.hpp"
#include "platform/runtime/once_callback.hpp"
#include "platform/runtime/task.hpp"

namespace rorizar {

// Work too long for one frame (decoding or writing out a network's worth of machines) runs off the
// UI thread. The work must own everything it touches: the task that asked for it may be gone by
// the time it runs. What follows it runs on the UI thread, in a later completions step, in the
// order the work was asked for; never inside Run.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  // `work` is also destroyed off the UI thread, so a large value it captures is freed there too.
  // `then` may be empty. Work still waiting when the service is destroyed is dropped, its `then`
  // never called.
  virtual void Run(std::function<void()> work, OnceCallback<void()> then) = 0;
  // The completions step of a frame.
  virtual void DeliverCompletions() = 0;
};

// Awaits `work` run by `background`. A failure thrown by the work is thrown again here, on the UI
// thread, as if the work had run in the awaiting task.
inline Task<void> InBackground(BackgroundWork& background, std::function<void()> work) {
  auto failure = std::make_shared<std::exception_ptr>();
  Completion<std::exception_ptr> done;
  background.Run(
      [work = std::move(work), failure] {
        try {
          work();
        } catch (...) {
          *failure = std::current_exception();
        }
      },
      [resolve = done.MakeResolver(), failure] { resolve(*failure); });
  const std::exception_ptr thrown = co_await done;
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace rorizar
