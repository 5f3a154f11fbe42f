#pragma once

#include <functional>
#include <memory>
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
  // False where the page's policy lets no script text run in it (only its own files).
  virtual bool RunsScripts() { return true; }
};

// What a script drives: the scene, the input path and the screen. The host runs the frames.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual Scene& scene() = 0;
  virtual Runtime& runtime() = 0;
  virtual InputRouter& input() = 0;
  virtual const ComponentRegistry& registry() = 0;
  // One typed character, as the device's keyboard delivers it to the field that has the
  // keyboard; false when there is no way in for it.
  virtual bool TypeCharacter(const std::string& character) {
    input().Text(character);
    return true;
  }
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

// A script played one frame at a time, so that a host whose frames come from an event loop (a
// browser's animation frames) can run it as well as one that loops itself. The steps run in
// order, each against the tree as it is when the step starts. Taps, typing and keys go through
// the input router and act in the next frame. Shots and dumps are reported on `report`, one line
// each. A step that makes the client quit ends the run as a quit, not a failure.
class ScriptRun {
 public:
  ScriptRun(Script script, ScriptHost& host, std::ostream& report);
  ~ScriptRun();
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Runs steps, between two frames, until one waits for a frame: true then (the host runs one
  // frame and calls again), false once the script has ended.
  bool Resume();
  // No frame is coming any more: the client is quitting.
  void ClientEnded();
  bool Ended() const;
  // Passed until the run has ended otherwise.
  const ScriptOutcome& outcome() const;

  class Driver;

 private:
  std::unique_ptr<Driver> driver_;
};

// Plays the whole script on a host that loops itself: `frame` runs one frame and is false once
// the client is quitting.
ScriptOutcome RunScript(const Script& script, ScriptHost& host, const std::function<bool()>& frame,
                        std::ostream& report);

}  // namespace rorizar
