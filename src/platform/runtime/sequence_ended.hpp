#pragma once

#include <exception>

namespace rorizar {

// Ends a sequence whose work no longer has anywhere to go: the scene it runs for is unloading.
// It unwinds the sequence like a failure, so every destructor on the way runs, and whoever
// started the sequence (a spawned task, a routine) ends it without a log line: nothing went wrong.
class SequenceEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "the scene is going"; }
};

}  // namespace rorizar
