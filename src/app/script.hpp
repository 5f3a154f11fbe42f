#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rorizar {

// One line of an automation script.
struct ScriptStep {
  enum class Op {
    Tap,
    TapText,
    TapMarker,
    Type,
    TypeFocused,
    Clear,
    Back,
    Key,
    Wait,
    Until,
    Expect,
    ExpectScreen,
    ExpectFocus,
    TabTo,
    Shot,
    Dump,
    PageRun,
    PageUntil,
    Pick
  };
  enum class Check { Visible, Hidden, Enabled, Disabled, Text, PageAddress, PageText };

  Op op = Op::Wait;
  int line = 0;
  std::string path;  // the view (Tap, Type, Clear, Until, Expect, ExpectFocus, TabTo)
  // typed text, text to find or compare, a marker's "data" text, key name, shot name, dump file,
  // picked file (Pick; empty for a cancelled pick)
  std::string text;
  Check check = Check::Visible;
  double seconds = 0;  // Wait; Until's and TabTo's time limit
  int screen = 0;      // ExpectScreen
};

struct Script {
  std::string name;  // the file, for messages
  std::vector<ScriptStep> steps;
};

// Reads a script: one command per line, blank lines and lines starting with "#" ignored.
//   tap PATH | tap "TEXT" | tap-marker TEXT | type PATH TEXT | clear PATH | back | key NAME
//   type-focused TEXT | expect-focus PATH | tab-to PATH [within SECONDS]
//   wait SECONDS | until PATH visible|hidden|text=TEXT [within SECONDS] (10 s unless given)
//   expect PATH visible|hidden|enabled|disabled|text=TEXT | expect-screen NAME|N | shot NAME
//   dump NAME
//   page-run TEXT | page-until address|text TEXT [within SECONDS] (the web page shown over the
//   client: run a script in it; wait until its address or its text contains TEXT)
//   pick FILE | pick cancel
// TEXT is the rest of the line, or a quoted string in which \n, \t, \" and \\ are escapes.
// Nothing on a malformed line: `error` names the line and the mistake.
std::optional<Script> ParseScript(const std::string& name, const std::string& text,
                                  std::string& error);

// The key names `key` accepts.
// The keys `key NAME` presses, each as the window's keyboard does.
inline constexpr const char* kScriptKeyNames =
    "back, escape, screenshot, enter, space, tab, shift-tab, up, down, left, right";
bool IsScriptKey(const std::string& name);

}  // namespace rorizar
