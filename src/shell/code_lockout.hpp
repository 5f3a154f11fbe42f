#pragma once

#include <cstdint>

namespace rorizar {

// The lockout of code entry: the fifth wrong code closes sending for a while, and the attempts
// are cleared in the last second of the wait, so that the customer has them all again the moment
// sending reopens. The manager keeps the three values under their own names (the layout and the
// scripts know them); this is where the rules that move them live.
struct CodeLockout {
  static constexpr std::int32_t kAttempts = 5;

  float timeBeforeNextCodeSend = 0;
  bool codeSendAllwed = true;
  std::int32_t codeAttempts = 0;

  // One frame of `deltaTime` seconds. The countdown has no floor: it goes on below zero, and
  // every frame at or below zero opens sending.
  void Tick(float deltaTime);
  // After a code was checked: the fifth counted wrong code closes sending for `timeDelay`.
  void LockIfSpent(float timeDelay);
  // Whether the wait is still running (and its label shown).
  bool Waiting() const { return timeBeforeNextCodeSend > 0; }

  bool operator==(const CodeLockout&) const = default;
};

}  // namespace rorizar
