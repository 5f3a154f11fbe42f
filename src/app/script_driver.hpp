#pragma once

#include <ostream>
#include <string>

#include "app/script.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/component_registry.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// What a script drives: the scene, its frames, the input path and the screen.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual Scene& scene() = 0;
  virtual Runtime& runtime() = 0;
  virtual InputRouter& input() = 0;
  virtual const ComponentRegistry& registry() = 0;
  // Runs one frame; false once the client is quitting.
  virtual bool Frame() = 0;
  // Saves the screen as it looks now as PNG; `source` says where the pixels came from.
  virtual bool Shot(const std::string& path, std::string& source, std::string& error) = 0;
  virtual std::string ScreenshotFolder() = 0;
};

struct ScriptOutcome {
  enum class Kind { Passed, Failed, Quit };
  Kind kind = Kind::Passed;
  int line = 0;
  // For a failure, one line: the script and line, what was expected and what was found.
  std::string message;
};

// Runs the steps in order, each against the tree as it is when the step starts. Taps, typing
// and keys go through the input router and act in the next frame, which the step runs. Shots and
// dumps are reported on `report`, one line each. A step that makes the client quit ends the run
// as a quit, not a failure.
ScriptOutcome RunScript(const Script& script, ScriptHost& host, std::ostream& report);

}  // namespace rorizar
