/*
 * Turns the text of an automation script into a list of steps. ParseScript cuts the text into
 * lines, takes the first word of each as the command and passes the rest on as a Cursor;
 * LineParser looks the command up in a table and runs the method that reads its arguments into the
 * ScriptStep. Cursor, step and error text are shared by reference while one line is read, and a
 * method that returns false leaves the reason in the error text. The first malformed line ends the
 * parse, so a caller gets either the whole script or nothing.
 */
#include "app/script.hpp"

#include <charconv>
#include <cmath>

#include "platform/float_chars.hpp"
#include "shell/screens.hpp"

namespace rorizar {

namespace {

// The time limit for until, tab-to and page-until. It is stored in the step before the arguments
// are read, so a "within" on the line simply overwrites it.
constexpr double kDefaultUntilSeconds = 10;

// The carriage return counts as a blank so that files with CRLF line ends leave nothing behind at
// the end of a line. The newline is absent because ParseScript has already split on it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The number must fill the whole text, so "5s" is refused, as are negative and non-finite values.
// A refused value such as -1 can still be left in `out`, so on false a caller must drop the step
// or have read into a local.
bool ParseSeconds(const std::string& text, double& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = FloatFromChars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out) && out >= 0;
}

// Reads one line word by word; a word that starts with a quote runs to the closing quote.
class Cursor {
 public:
  explicit Cursor(std::string_view line) : line_(line) {}

  // Moves past blanks before answering, so trailing spaces count as the end of the line.
  bool AtEnd() {
    Skip();
    return pos_ >= line_.size();
  }
  bool QuotedNext() {
    Skip();
    return pos_ < line_.size() && line_[pos_] == '"';
  }

  // The next word, or a quoted string without its quotes; false on an unterminated quote.
  bool Word(std::string& out, std::string& error) {
    Skip();
    out.clear();
    // A quote opens a quoted text only at the start of a word; later in a word it is an ordinary
    // character. At the end of the line the result is an empty word and true, so callers that need
    // an argument must test for that themselves.
    if (pos_ < line_.size() && line_[pos_] == '"') return Quoted(out, error);
    while (pos_ < line_.size() && !IsSpace(line_[pos_])) out.push_back(line_[pos_++]);
    return true;
  }

  // Everything left: one quoted string as its text, or the raw words as written.
  bool Rest(std::string& out, std::string& error) {
    Skip();
    if (pos_ < line_.size() && line_[pos_] == '"') {
      if (!Quoted(out, error)) return false;
      if (!AtEnd()) {
        error = "unexpected text after the closing quote";
        return false;
      }
      return true;
    }
    // Backslashes are left alone in raw words: an unquoted \n stays two characters, and only
    // Quoted turns it into a line break.
    out = Trim(line_.substr(pos_));
    pos_ = line_.size();
    return true;
  }

  // The raw rest, without consuming it.
  std::string_view Remaining() {
    // Blanks are skipped first so that the view starts exactly at pos_, which lets a caller pass
    // Advance a count measured in the returned view.
    Skip();
    return line_.substr(pos_);
  }
  // There is no bounds check: n must not exceed the length of what Remaining last returned.
  void Advance(std::size_t n) { pos_ += n; }

 private:
  void Skip() {
    while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
  }
  bool Quoted(std::string& out, std::string& error) {
    // Steps over the opening quote, which the caller has already seen at pos_.
    ++pos_;
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') return true;
      // A backslash as the very last character escapes nothing; it is kept as text, the loop ends
      // and the missing quote is reported.
      if (c == '\\' && pos_ < line_.size()) {
        const char n = line_[pos_++];
        switch (n) {
          case 'n':
            out.push_back('\n');
            break;
          case 't':
            out.push_back('\t');
            break;
          default:
            out.push_back(n);
            break;
        }
        continue;
      }
      out.push_back(c);
    }
    error = "a quoted text has no closing quote";
    return false;
  }

  // Only a view: the line's string must outlive the cursor.
  std::string_view line_;
  std::size_t pos_ = 0;
};

// "visible", "hidden", "enabled", "disabled" or "text=TEXT"; for `until`, an optional
// "within SECONDS" at the end.
bool ParseCheck(Cursor& c, ScriptStep& step, bool allowWithin, std::string& error) {
  // "text=" is looked for in the raw rest, not in a word, because its value may hold spaces or
  // begin with a quote.
  std::string_view rest = c.Remaining();
  if (rest.substr(0, 5) == "text=") {
    step.check = ScriptStep::Check::Text;
    c.Advance(5);
    std::string_view after = c.Remaining();
    if (!after.empty() && after.front() == '"') {
      std::string text;
      if (!c.Word(text, error)) return false;
      step.text = text;
    } else {
      // Unquoted: the rest of the line, less a trailing "within N".
      std::string raw = Trim(after);
      if (allowWithin) {
        // The last " within " is the one that counts: `text=a within 5 within 3` compares with "a
        // within 5" for 3 seconds. A text that itself ends in such words has to be quoted.
        const auto at = raw.rfind(" within ");
        if (at != std::string::npos) {
          // Read into a local so that a failed parse keeps the default limit. In `text=stay within
          // range` no number follows, so the whole of it remains the text.
          double s = 0;
          if (ParseSeconds(Trim(raw.substr(at + 8)), s)) {
            step.seconds = s;
            raw = Trim(raw.substr(0, at));
          }
        }
      }
      step.text = raw;
      c.Advance(after.size());
      return true;
    }
  } else {
    std::string word;
    if (!c.Word(word, error)) return false;
    if (word == "visible") {
      step.check = ScriptStep::Check::Visible;
    } else if (word == "hidden") {
      step.check = ScriptStep::Check::Hidden;
    } else if (word == "enabled" && !allowWithin) {
      step.check = ScriptStep::Check::Enabled;
    } else if (word == "disabled" && !allowWithin) {
      step.check = ScriptStep::Check::Disabled;
    } else {
      error = word.empty() ? "a condition is missing"
                           : "unknown condition '" + word + "' (" +
                                 (allowWithin ? "visible, hidden or text=TEXT"
                                              : "visible, hidden, enabled, disabled or text=TEXT") +
                                 ")";
      return false;
    }
  }
  // Reached after a single-word condition or a quoted text. Only `until` may have more on the
  // line, and that must be "within" and a number.
  if (c.AtEnd()) return true;
  std::string word;
  if (allowWithin && c.Word(word, error) && word == "within") {
    std::string seconds;
    if (!c.Word(seconds, error) || !ParseSeconds(seconds, step.seconds)) {
      error = "within takes a number of seconds";
      return false;
    }
    if (c.AtEnd()) return true;
  }
  error = "unexpected text after the condition";
  return false;
}

// One line's command and what follows it; each command reads its own arguments.
class LineParser {
 public:
  using Op = ScriptStep::Op;
  LineParser(Cursor& c, const std::string& command, ScriptStep& step, std::string& error)
      : c_(c), command_(command), step_(step), error_(error) {}

  bool Parse() {
    struct Command {
      const char* name;
      bool (LineParser::*parse)();
    };
    // Names are compared whole and case-sensitively. shot and dump share a method, which looks at
    // the command's name again to tell them apart.
    static constexpr Command kCommands[] = {
        {"tap", &LineParser::Tap},
        {"tap-marker", &LineParser::TapMarker},
        {"type", &LineParser::Type},
        {"clear", &LineParser::Clear},
        {"back", &LineParser::Back},
        {"key", &LineParser::KeyName},
        {"wait", &LineParser::Wait},
        {"until", &LineParser::Until},
        {"expect", &LineParser::Expect},
        {"expect-screen", &LineParser::ExpectScreen},
        {"shot", &LineParser::ShotOrDump},
        {"dump", &LineParser::ShotOrDump},
        {"page-run", &LineParser::PageRun},
        {"page-until", &LineParser::PageUntil},
        {"pick", &LineParser::Pick},
        {"type-focused", &LineParser::TypeFocused},
        {"expect-focus", &LineParser::ExpectFocus},
        {"tab-to", &LineParser::TabTo},
    };
    for (const Command& command : kCommands) {
      if (command_ == command.name) return (this->*command.parse)();
    }
    error_ = "unknown command '" + command_ + "'";
    return false;
  }

 private:
  bool Path() {
    // A quoted word is refused, so a view path containing blanks cannot be written in a script.
    if (c_.AtEnd() || c_.QuotedNext()) {
      error_ = command_ + " needs a view path";
      return false;
    }
    return c_.Word(step_.path, error_);
  }
  // For commands whose arguments are complete; it turns leftover words into an error, where they
  // would otherwise be ignored unnoticed.
  bool Done() {
    if (c_.AtEnd()) return true;
    error_ = "unexpected text after " + command_;
    return false;
  }

  bool Tap() {
    // The quote decides the kind of tap: `tap "OK"` searches for shown text, `tap a/b` names a
    // view. It is tested first because Path refuses quotes.
    if (c_.QuotedNext()) {
      step_.op = Op::TapText;
      return c_.Rest(step_.text, error_);
    }
    step_.op = Op::Tap;
    return Path() && Done();
  }
  bool TapMarker() {
    step_.op = Op::TapMarker;
    if (c_.AtEnd()) {
      error_ = "tap-marker needs the marker's text";
      return false;
    }
    return c_.Rest(step_.text, error_);
  }
  bool Type() {
    step_.op = Op::Type;
    if (!Path()) return false;
    // Tests for the end of the line, not for an empty text, so `type PATH ""` is accepted.
    if (c_.AtEnd()) {
      error_ = "type needs the text to type";
      return false;
    }
    return c_.Rest(step_.text, error_);
  }
  bool TypeFocused() {
    step_.op = Op::TypeFocused;
    if (c_.AtEnd()) {
      error_ = "type-focused needs the text to type";
      return false;
    }
    return c_.Rest(step_.text, error_);
  }
  bool ExpectFocus() {
    step_.op = Op::ExpectFocus;
    return Path() && Done();
  }
  bool TabTo() {
    step_.op = Op::TabTo;
    step_.seconds = kDefaultUntilSeconds;
    if (!Path()) return false;
    if (c_.AtEnd()) return true;
    std::string word;
    std::string seconds;
    // One message covers every mistake here and replaces the one Word may have set for an unclosed
    // quote.
    if (!c_.Word(word, error_) || word != "within" || !c_.Word(seconds, error_) ||
        !ParseSeconds(seconds, step_.seconds)) {
      error_ = "tab-to takes a view path and an optional within SECONDS";
      return false;
    }
    return Done();
  }
  bool Clear() {
    step_.op = Op::Clear;
    return Path() && Done();
  }
  bool Back() {
    step_.op = Op::Back;
    return Done();
  }
  bool KeyName() {
    step_.op = Op::Key;
    if (!c_.Word(step_.text, error_)) return false;
    if (!IsScriptKey(step_.text)) {
      error_ = "unknown key '" + step_.text + "' (" + std::string(kScriptKeyNames) + ")";
      return false;
    }
    return Done();
  }
  bool Wait() {
    step_.op = Op::Wait;
    std::string s;
    if (!c_.Word(s, error_) || !ParseSeconds(s, step_.seconds)) {
      error_ = "wait takes a number of seconds";
      return false;
    }
    return Done();
  }
  bool Until() {
    step_.op = Op::Until;
    step_.seconds = kDefaultUntilSeconds;
    return Path() && ParseCheck(c_, step_, true, error_);
  }
  bool Expect() {
    step_.op = Op::Expect;
    return Path() && ParseCheck(c_, step_, false, error_);
  }
  bool ExpectScreen() {
    step_.op = Op::ExpectScreen;
    std::string n;
    if (!c_.Word(n, error_)) return false;
    // The client's screens by name; a bare index serves layouts with a registry of their own.
    if (const auto named = ScreenNamed(n)) {
      step_.screen = *named;
      return Done();
    }
    // The index must fill the whole word, so "3x" fails. No upper bound is tested, as the number
    // of screens is not known while parsing; ExpectScreen in the driver deals with an index past
    // the end.
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), step_.screen);
    if (n.empty() || ec != std::errc() || p != n.data() + n.size() || step_.screen < 0) {
      error_ = "expect-screen takes a screen name (Home, Settings, ...) or index";
      return false;
    }
    return Done();
  }
  bool ShotOrDump() {
    const bool shot = command_ == "shot";
    step_.op = shot ? Op::Shot : Op::Dump;
    if (!c_.Rest(step_.text, error_)) return false;
    if (step_.text.empty()) {
      error_ = command_ + (shot ? " needs a name" : " needs a file");
      return false;
    }
    // A shot's name or a dump's becomes a file name inside its folder, nothing more: no
    // folders, no way up, no hidden file.
    for (char ch : step_.text) {
      const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.';
      // The leading dot is tested inside the loop, which runs at least once because an empty text
      // was refused above. `home-2.png` passes; `../x` fails on its first character.
      if (!ok || step_.text.front() == '.') {
        error_ = std::string("a ") + (shot ? "shot's name" : "dump's file name") +
                 " uses letters, digits, '_', '-' and '.' only";
        return false;
      }
    }
    return true;
  }
  bool PageRun() {
    step_.op = Op::PageRun;
    if (!c_.Rest(step_.text, error_)) return false;
    if (step_.text.empty()) {
      error_ = "page-run needs a script to run in the page";
      return false;
    }
    return true;
  }
  bool PageUntil() {
    step_.op = Op::PageUntil;
    step_.seconds = kDefaultUntilSeconds;
    std::string what;
    if (!c_.Word(what, error_)) return false;
    if (what == "address") {
      step_.check = ScriptStep::Check::PageAddress;
    } else if (what == "text") {
      step_.check = ScriptStep::Check::PageText;
    } else {
      error_ = "page-until waits for the page's address or text";
      return false;
    }
    if (c_.AtEnd()) {
      error_ = "page-until needs the text to wait for";
      return false;
    }
    // Takes one word, unlike the commands that read the rest of the line: a text with spaces must
    // be quoted, or its second word is taken for a misplaced "within".
    if (!c_.Word(step_.text, error_)) return false;
    if (c_.AtEnd()) return true;
    std::string word;
    std::string seconds;
    if (!c_.Word(word, error_) || word != "within" || !c_.Word(seconds, error_) ||
        !ParseSeconds(seconds, step_.seconds) || !c_.AtEnd()) {
      error_ = "page-until takes a quoted text, then optionally within SECONDS";
      return false;
    }
    return true;
  }
  bool Pick() {
    step_.op = Op::Pick;
    if (!c_.Rest(step_.text, error_)) return false;
    // Must come before the cancel case below, which uses the empty text to mean that nothing was
    // picked.
    if (step_.text.empty()) {
      error_ = "pick needs a file or cancel";
      return false;
    }
    // A file named "cancel" is picked as ./cancel.
    if (step_.text == "cancel") step_.text.clear();
    return true;
  }

  // All four belong to one turn of ParseScript's loop and outlive the parser, which is a temporary
  // there.
  Cursor& c_;
  const std::string& command_;
  ScriptStep& step_;
  std::string& error_;
};

}  // namespace

// Walks the comma-separated list and compares whole names, so "shift" does not match "shift-tab".
// The last name has no comma after it: it is compared with everything left, then the list becomes
// empty and the loop ends.
bool IsScriptKey(const std::string& name) {
  std::string_view names = kScriptKeyNames;
  while (!names.empty()) {
    const std::size_t comma = names.find(", ");
    if (names.substr(0, comma) == name) return true;
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
  }
  return false;
}

std::optional<Script> ParseScript(const std::string& name, const std::string& text,
                                  std::string& error) {
  Script script;
  script.name = name;
  std::size_t start = 0;
  int number = 0;
  // With <=, an empty text or one ending in a newline gives one more, blank line, which is
  // skipped. The loop still ends, because start then becomes size + 1.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Counted before blank lines and comments are skipped, so the number matches the line in the
    // file.
    ++number;
    const std::string line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    Cursor c(line);
    std::string command;
    std::string why;
    c.Word(command, why);
    ScriptStep step;
    step.line = number;
    // The parser gives only the reason; file and line are put in front here, as in "a.txt:3:
    // unknown command 'tpa'".
    if (!LineParser(c, command, step, why).Parse()) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

}  // namespace rorizar
