#include "app/script.hpp"

#include <charconv>
#include <cmath>

#include "shell/screens.hpp"

namespace rorizar {

namespace {

constexpr double kDefaultUntilSeconds = 10;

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

bool ParseSeconds(const std::string& text, double& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out) && out >= 0;
}

// Reads one line word by word; a word that starts with a quote runs to the closing quote.
class Cursor {
 public:
  explicit Cursor(std::string_view line) : line_(line) {}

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
    out = Trim(line_.substr(pos_));
    pos_ = line_.size();
    return true;
  }

  // The raw rest, without consuming it.
  std::string_view Remaining() {
    Skip();
    return line_.substr(pos_);
  }
  void Advance(std::size_t n) { pos_ += n; }

 private:
  void Skip() {
    while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
  }
  bool Quoted(std::string& out, std::string& error) {
    ++pos_;
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') return true;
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

  std::string_view line_;
  std::size_t pos_ = 0;
};

// "visible", "hidden", "enabled", "disabled" or "text=TEXT"; for `until`, an optional
// "within SECONDS" at the end.
bool ParseCheck(Cursor& c, ScriptStep& step, bool allowWithin, std::string& error) {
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
        const auto at = raw.rfind(" within ");
        if (at != std::string::npos) {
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

bool ParseLine(Cursor& c, const std::string& command, ScriptStep& step, std::string& error) {
  using Op = ScriptStep::Op;
  auto path = [&]() -> bool {
    if (c.AtEnd() || c.QuotedNext()) {
      error = command + " needs a view path";
      return false;
    }
    return c.Word(step.path, error);
  };
  auto done = [&]() -> bool {
    if (c.AtEnd()) return true;
    error = "unexpected text after " + command;
    return false;
  };
  if (command == "tap") {
    if (c.QuotedNext()) {
      step.op = Op::TapText;
      return c.Rest(step.text, error);
    }
    step.op = Op::Tap;
    return path() && done();
  }
  if (command == "type") {
    step.op = Op::Type;
    if (!path()) return false;
    if (c.AtEnd()) {
      error = "type needs the text to type";
      return false;
    }
    return c.Rest(step.text, error);
  }
  if (command == "clear") {
    step.op = Op::Clear;
    return path() && done();
  }
  if (command == "back") {
    step.op = Op::Back;
    return done();
  }
  if (command == "key") {
    step.op = Op::Key;
    if (!c.Word(step.text, error)) return false;
    if (!IsScriptKey(step.text)) {
      error = "unknown key '" + step.text + "' (back, screenshot, enter, tab)";
      return false;
    }
    return done();
  }
  if (command == "wait") {
    step.op = Op::Wait;
    std::string s;
    if (!c.Word(s, error) || !ParseSeconds(s, step.seconds)) {
      error = "wait takes a number of seconds";
      return false;
    }
    return done();
  }
  if (command == "until") {
    step.op = Op::Until;
    step.seconds = kDefaultUntilSeconds;
    return path() && ParseCheck(c, step, true, error);
  }
  if (command == "expect") {
    step.op = Op::Expect;
    return path() && ParseCheck(c, step, false, error);
  }
  if (command == "expect-screen") {
    step.op = Op::ExpectScreen;
    std::string n;
    if (!c.Word(n, error)) return false;
    // The client's screens by name; a bare index serves layouts with a registry of their own.
    if (const auto named = ScreenNamed(n)) {
      step.screen = *named;
      return done();
    }
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), step.screen);
    if (n.empty() || ec != std::errc() || p != n.data() + n.size() || step.screen < 0) {
      error = "expect-screen takes a screen name (Home, Settings, ...) or index";
      return false;
    }
    return done();
  }
  if (command == "shot" || command == "dump") {
    step.op = command == "shot" ? Op::Shot : Op::Dump;
    if (!c.Rest(step.text, error)) return false;
    if (step.text.empty()) {
      error = command + (command == "shot" ? " needs a name" : " needs a file");
      return false;
    }
    if (step.op == Op::Shot) {
      // A shot's name becomes a file name inside the screenshots folder, nothing more.
      for (char ch : step.text) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.';
        if (!ok || step.text.front() == '.') {
          error = "a shot's name uses letters, digits, '_', '-' and '.' only";
          return false;
        }
      }
    }
    return true;
  }
  error = "unknown command '" + command + "'";
  return false;
}

}  // namespace

bool IsScriptKey(const std::string& name) {
  return name == "back" || name == "screenshot" || name == "enter" || name == "tab";
}

std::optional<Script> ParseScript(const std::string& name, const std::string& text,
                                  std::string& error) {
  Script script;
  script.name = name;
  std::size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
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
    if (!ParseLine(c, command, step, why)) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

}  // namespace rorizar
