#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/script.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/component_registry.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// The web page shown over the client, as a script reaches it.
class ScriptPage {
 public:
  virtual ~ScriptPage() = default;
  virtual bool Shown() = 0;
  // Runs `script` in the shown page; false when none is shown.
  virtual bool Run(const std::string& script) = 0;
  virtual std::string Address() = 0;
  // The page's text as last read; each call asks for a fresh read, which a later frame brings.
  virtual std::string Text() = 0;
};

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
  // Where `dump NAME` writes; the screenshots' folder unless the host names another. The tree
  // shows what the screens show, the customer's number included, as a screenshot does.
  virtual std::string DumpFolder() { return ScreenshotFolder(); }
  // The web page shown over the client; none where the client cannot show web pages.
  virtual ScriptPage* page() { return nullptr; }
  // Answers the gallery's open pick, or else its next one, with a file or with nothing (a
  // cancelled pick). False where the gallery takes no scripted answers.
  virtual bool AnswerPick(std::optional<std::string> /*path*/) { return false; }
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
