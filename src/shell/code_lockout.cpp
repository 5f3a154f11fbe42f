/*
 * Moves the lockout's values: LockIfSpent starts the wait and Tick runs it down.
 */
#include "shell/code_lockout.hpp"

namespace rorizar {

void CodeLockout::Tick(float deltaTime) {
  timeBeforeNextCodeSend -= deltaTime;
  if (!Waiting()) codeSendAllwed = true;
  // A 60-second wait enters this window just after its 59th second.
  if (timeBeforeNextCodeSend > 0.5f && timeBeforeNextCodeSend < 1.0f && codeAttempts == kAttempts) {
    codeAttempts = 0;
  }
}

void CodeLockout::LockIfSpent(float timeDelay) {
  if (codeAttempts != kAttempts) return;
  codeSendAllwed = false;
  timeBeforeNextCodeSend = timeDelay;
}

}  // namespace rorizar
