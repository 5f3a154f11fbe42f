/*
 * Lets a coroutine sleep until a chosen shared record changes, with the state's destruction as the
 * other way out.
 */
#include "shell/app_state.hpp"

#include "platform/runtime/completion.hpp"
#include "platform/runtime/sequence_ended.hpp"
#include "platform/runtime/waits.hpp"

namespace rorizar {

AppState::~AppState() {
  ending_.Emit();
}

Task<void> AppState::Next(SharedRecord record) {
  Completion<bool> heard;
  const Connection listening =
      changed.Connect([record, resolve = heard.MakeResolver()](SharedRecord what) {
        if (what == record) resolve(true);
      });
  const Connection stopping = ending_.Connect([resolve = heard.MakeResolver()] { resolve(false); });
  const bool changedInTime = co_await heard;
  // False comes only from the destructor's signal, so the state may already be gone: use no
  // members here.
  if (!changedInTime) throw SequenceEnded();
  co_await NextFrame();
}

}  // namespace rorizar
