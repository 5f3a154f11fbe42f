#pragma once

#include <memory>
#include <string>
#include <utility>

#include "backend/json.hpp"
#include "backend/records.hpp"
#include "platform/background_work.hpp"
#include "platform/runtime/task.hpp"

namespace rorizar {

// A machine list on its way between a reply or the store and the manager. A network's worth of
// machines takes several frames to decode, write out or free, so that is done off the UI thread;
// the background work shares the list rather than borrowing from the task, which may be gone
// before the work is done.
struct MachineList {
  std::string text;
  Vodomats list;
  std::string written;
};

// `held->text` decoded into `held->list`; a JsonError is thrown here, on the UI thread.
inline Task<void> DecodeInBackground(BackgroundWork& background,
                                     std::shared_ptr<MachineList> held) {
  return InBackground(background, [held = std::move(held)] {
    held->list = FromJson<Vodomats>(held->text);
    held->text = std::string();
  });
}

// `held->list` written out into `held->written`, as the store keeps it.
inline Task<void> WriteInBackground(BackgroundWork& background, std::shared_ptr<MachineList> held) {
  return InBackground(background, [held = std::move(held)] { held->written = ToJson(held->list); });
}

// What is left of a list (the one it replaced, after a swap) is freed by the worker.
inline void FreeInBackground(BackgroundWork& background, std::shared_ptr<MachineList> done) {
  background.Run([done = std::move(done)] {}, {});
}

}  // namespace rorizar
