/*
 * Plays a parsed script against a running client, one frame at a time. Resume carries out steps
 * until one has to wait for a frame; the caller then runs that frame and calls Resume again, which
 * enters the same step from its top, with phase_ telling it how far it had come. Actions go to the
 * host's input router or runtime and take effect in a frame, while checks read the view tree
 * directly. The first failed step ends the script with a message. If the client stops first,
 * ClientEnded must be called to settle the outcome, as RunScript does.
 */
#include "app/script_driver.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tree_dump.hpp"
#include "app/view_paths.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

using Check = ScriptStep::Check;

// Writes a text the way a script would quote it, so that it stays on one line of the report and
// can be copied back into a script: say "hi" becomes "say \"hi\"".
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// A stream is used because it prints 10 as "10" and 2.5 as "2.5", where std::to_string would add a
// row of zeros.
std::string Seconds(double s) {
  std::ostringstream o;
  o << s << " s";
  return o.str();
}

// Empty for a view that is no button, field or toggle, which keeps "cannot be disabled" apart from
// "is disabled".
std::optional<bool> Enabled(const View& view) {
  if (const Button* b = view.GetComponent<Button>()) return b->interactable;
  if (const TextInput* t = view.GetComponent<TextInput>()) return t->interactable;
  if (const Toggle* t = view.GetComponent<Toggle>()) return t->interactable;
  return std::nullopt;
}

// The condition in the script's own words, for the expected half of a failure message.
std::string CheckText(const ScriptStep& step) {
  switch (step.check) {
    case Check::Visible:
      return "visible";
    case Check::Hidden:
      return "hidden";
    case Check::Enabled:
      return "enabled";
    case Check::Disabled:
      return "disabled";
    case Check::Text:
      return "text=" + Quote(step.text);
    case Check::PageAddress:
    case Check::PageText:
      return "containing " + Quote(step.text);
  }
  return {};
}

}  // namespace

// Holds the script's position and outcome between frames. The host and the report stream are kept
// by reference and must outlive it.
class ScriptRun::Driver {
 public:
  Driver(Script script, ScriptHost& host, std::ostream& report)
      : script_(std::move(script)), host_(host), report_(report) {}

  // True asks for one frame and another call; false means the script has ended and the outcome is
  // final. One call may complete several steps, since checks that hold at once need no frame.
  bool Resume() {
    if (ended_) return false;
    if (!started_) {
      started_ = true;
      // The first step looks at a tree that has been through a frame.
      if (!script_.steps.empty() && host_.runtime().FrameCount() == 0) return true;
    }
    while (index_ < script_.steps.size()) {
      step_ = &script_.steps[index_];
      const Result r = Do(*step_);
      // index_ and phase_ are left as they are, so the next call goes back into this same step.
      if (r == Result::Frame) return true;
      if (r == Result::Failed) {
        ended_ = true;
        return false;
      }
      ++index_;
      // Each step must start at phase 0. Without this reset, a tap after a tap would find Acted()
      // true and pass without doing anything.
      phase_ = 0;
    }
    ended_ = true;
    outcome_ = ScriptOutcome{};
    return false;
  }

  void ClientEnded() {
    // An outcome already reached, passed or failed, stands even if the client stops afterwards.
    if (ended_) return;
    ended_ = true;
    if (index_ < script_.steps.size()) {
      // Set again because Resume may have returned for the opening frame before choosing any step,
      // and Fail reads the line from step_.
      step_ = &script_.steps[index_];
      EndedAt(*step_);
    }
  }

  bool Ended() const { return ended_; }
  const ScriptOutcome& outcome() const { return outcome_; }

 private:
  // Frame: the step goes on after the next frame, in the phase it has set.
  enum class Result { Ok, Failed, Frame };

  // The client quitting on the last step is how a script may end; quitting earlier leaves steps
  // that never ran, and a run that skipped its checks has not passed.
  void EndedAt(const ScriptStep& step) {
    // Compared by address, which works because the step is a reference into script_.steps. A final
    // `back` that closes the client ends as Quit; the same `back` with an expect after it is a
    // failure.
    if (&step == &script_.steps.back()) {
      outcome_ = ScriptOutcome{};
      outcome_.kind = ScriptOutcome::Kind::Quit;
      outcome_.line = step.line;
      return;
    }
    Fail("the client to run on for the steps after this one", "it ended here");
  }

  // The step's action has been given to the input router: it acts in the next frame, after
  // which the step is done.
  Result ThenFrame() {
    // The raised phase makes Acted() true when the step is entered again, so its action is not
    // sent twice.
    ++phase_;
    return Result::Frame;
  }
  bool Acted() const { return phase_ > 0; }

  // Builds "name:line: expected X, found Y" and returns Failed, so that a step can report and
  // leave in one statement. step_ must be set before the call.
  Result Fail(const std::string& expected, const std::string& found) {
    outcome_.kind = ScriptOutcome::Kind::Failed;
    outcome_.line = step_->line;
    outcome_.message = script_.name + ":" + std::to_string(step_->line) + ": expected " + expected +
                       ", found " + found;
    return Result::Failed;
  }

  // The path is resolved anew on every call because the tree can change between frames. The
  // pointer is for use within the current call only; what has to last longer is held as a weak
  // handle.
  View* Lookup(const std::string& path, std::string& error) {
    ViewLookup found = FindViewByPath(host_.scene(), host_.registry(), path);
    error = found.error;
    return found.view;
  }

  // The state a check compares, as the failure line reports it.
  std::string Describe(const View& view, Check check) {
    switch (check) {
      case Check::Visible:
      case Check::Hidden:
        return ShownOnScreen(view) ? "visible" : "hidden";
      case Check::Enabled:
      case Check::Disabled: {
        auto e = Enabled(view);
        return !e ? "no enabled state" : *e ? "enabled" : "disabled";
      }
      case Check::Text: {
        const std::string* t = ShownText(view);
        return t == nullptr ? "no text" : "text=" + Quote(*t);
      }
      case Check::PageAddress:
      case Check::PageText:
        break;  // page checks look at no view
    }
    return {};
  }

  bool Holds(const View& view, const ScriptStep& step) {
    switch (step.check) {
      case Check::Visible:
        return ShownOnScreen(view);
      case Check::Hidden:
        return !ShownOnScreen(view);
      case Check::Enabled:
        // A view without an enabled state satisfies neither check: the fallback is false here and
        // true under the negation below, so both come out false.
        return Enabled(view).value_or(false);
      case Check::Disabled:
        return !Enabled(view).value_or(true);
      case Check::Text: {
        const std::string* t = ShownText(view);
        // The whole text must be equal, unlike the page checks, which look for a part. A view with
        // no text does not match even an empty one.
        return t != nullptr && *t == step.text;
      }
      case Check::PageAddress:
      case Check::PageText:
        break;  // page checks look at no view
    }
    return false;
  }

  // Checks that a person could tap the element: shown, and the topmost thing at its centre is
  // the element itself or something inside it.
  Result Tappable(View& view, const std::string& name) {
    if (!ShownOnScreen(view)) return Fail(name + " to be tappable", "it hidden");
    // The test point is the middle of the visible part: a rectangle from x 10 with width 40 is
    // tried at x 30.
    const Rect r = VisibleRect(view);
    const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    const HitResult hit = HitTest(host_.scene(), centre);
    if (hit.handler != &view) {
      // Separates two reasons for the same miss: the view is not a control at all, or something
      // else lies over it.
      if (!TakesTaps(view)) return Fail(name + " to take taps", "no button, toggle or field");
      return Fail(name + " to be tappable", hit.hit == nullptr
                                                ? "nothing under its centre"
                                                : "it covered by " + hit.hit->Path());
    }
    return Result::Ok;
  }

  // Called again with the same step after each frame the step asked for, so every case must cope
  // with being entered more than once.
  Result Do(const ScriptStep& step) {
    using Op = ScriptStep::Op;
    switch (step.op) {
      case Op::Tap:
        return Tap(step);
      case Op::TapText:
        return TapText(step);
      case Op::TapMarker:
        return TapMarker(step);
      case Op::Type:
      case Op::Clear:
        return TypeOrClear(step);
      case Op::TypeFocused:
        return TypeFocused(step);
      case Op::ExpectFocus:
        return ExpectFocus(step);
      case Op::TabTo:
        return TabTo(step);
      case Op::Back:
        if (Acted()) return Result::Ok;
        host_.input().PressKey(Key::Back);
        return ThenFrame();
      case Op::Key:
        return PressKey(step);
      case Op::Wait:
        return Wait(step);
      case Op::Until:
        return Until(step);
      case Op::Expect:
        return Expect(step);
      case Op::ExpectScreen:
        return ExpectScreen(step);
      case Op::Shot:
        return Shot(step);
      case Op::Dump:
        return Dump(step);
      case Op::PageRun:
        return PageRun(step);
      case Op::PageUntil:
        return PageUntil(step);
      case Op::Pick:
        return Pick(step);
    }
    return Result::Ok;
  }

  Result Tap(const ScriptStep& step) {
    if (Acted()) return Result::Ok;
    std::string error;
    View* v = Lookup(step.path, error);
    if (v == nullptr) return Fail("a view at " + step.path, "none (" + error + ")");
    if (Result r = Tappable(*v, step.path); r != Result::Ok) return r;
    // Passed as a weak handle because the tap acts in the next frame, by which time the view may
    // be gone.
    host_.input().TapView(v->GetWeak());
    return ThenFrame();
  }

  // The button, toggle or field under a shown text is what takes the tap.
  Result TapText(const ScriptStep& step) {
    if (Acted()) return Result::Ok;
    View* v = FindShownText(host_.scene(), step.text);
    if (v == nullptr) return Fail("a shown element with text " + Quote(step.text), "none");
    // The middle of the text is used to find the control that would receive a tap there; the
    // text's own view need not be that control.
    const Rect r = VisibleRect(*v);
    const HitResult hit = HitTest(host_.scene(), Vec2{r.x + r.width / 2, r.y + r.height / 2});
    if (hit.handler == nullptr) {
      return Fail("the text " + Quote(step.text) + " to be tappable",
                  "no button, toggle or field under it");
    }
    // The control is tested at its own centre, which can lie elsewhere than the text's and be
    // covered when the text is not.
    if (Result res = Tappable(*hit.handler, hit.handler->Path()); res != Result::Ok) return res;
    host_.input().TapView(hit.handler->GetWeak());
    return ThenFrame();
  }

  // A marker is no view: it is tapped where it is drawn, through the pointer, as a finger would,
  // so whatever covers the map there gets the tap instead.
  Result TapMarker(const ScriptStep& step) {
    if (Acted()) return Result::Ok;
    MapView* map = MapView::Instance();
    if (map == nullptr || !map->view().ActiveInHierarchy()) {
      return Fail("a shown map with a marker " + Quote(step.text), "no map shown");
    }
    std::vector<MapView::DrawnMarker> drawn;
    map->VisibleMarkers(drawn);
    // Points into `drawn`, which must therefore stay unchanged until the centre has been worked
    // out.
    const MapView::DrawnMarker* found = nullptr;
    for (const MapView::DrawnMarker& d : drawn) {
      const std::string* data = d.marker->GetText("data");
      if (data != nullptr && *data == step.text) found = &d;  // the last drawn is on top
    }
    if (found == nullptr) return Fail("a drawn marker " + Quote(step.text), "none");
    const Vec2 centre{found->rect.x + found->rect.width / 2,
                      found->rect.y + found->rect.height / 2};
    // Press and release are sent at the same point with no frame between them, so the map cannot
    // move under the pointer in the meantime.
    host_.input().PointerDown(centre);
    host_.input().PointerUp(centre);
    return ThenFrame();
  }

  // Phase 0 focuses the field; then, a frame each, the field is emptied or one character is
  // typed.
  Result TypeOrClear(const ScriptStep& step) {
    if (phase_ == 0) {
      std::string error;
      View* v = Lookup(step.path, error);
      if (v == nullptr) return Fail("a text field at " + step.path, "none (" + error + ")");
      TextInput* field = v->GetComponent<TextInput>();
      if (field == nullptr) return Fail("a text field at " + step.path, "no text field");
      if (!ShownOnScreen(*v)) return Fail(step.path + " to be visible", "it hidden");
      if (!field->interactable) return Fail(step.path + " to be enabled", "it disabled");
      // Kept for the later phases as a weak handle, since the field may be destroyed while frames
      // pass.
      target_ = v->GetWeak();
      host_.input().Focus(target_);
      return ThenFrame();
    }
    if (step.op == ScriptStep::Op::Clear) {
      // Clear takes two frames: phase 0 gives the focus, phase 1 posts the change, and phase 2
      // ends here.
      if (phase_ > 1) return Result::Ok;
      // Emptying the field is one change, as selecting all and deleting is.
      host_.runtime().input().Post([target = target_] {
        // Looked up when the posted work runs, not when it is posted; if the view has gone by
        // then, nothing is changed.
        View* view = target.Get();
        if (TextInput* f = view != nullptr ? view->GetComponent<TextInput>() : nullptr) {
          f->SetText("");
        }
      });
      return ThenFrame();
    }
    // Phase 0 went on the focus, so character 0 belongs to phase 1. For "ab", phases 1 and 2 type
    // a and b, and phase 3 finds index 2 past the end and finishes.
    return TypeNext(step, static_cast<std::size_t>(phase_ - 1));
  }

  // One character of the step's text a frame, the `index`th now.
  Result TypeNext(const ScriptStep& step, std::size_t index) {
    // Split into UTF-8 characters so that one of several bytes, such as "é", is typed whole and
    // not byte by byte.
    const std::vector<std::string> characters = Utf8Characters(step.text);
    if (index >= characters.size()) return Result::Ok;
    if (!host_.TypeCharacter(characters[index])) {
      return Fail("a way to type into the field with the keyboard", "none on this device");
    }
    return ThenFrame();
  }

  // Typing on the keyboard, into whichever field has it, as a person using keys only does.
  Result TypeFocused(const ScriptStep& step) {
    // There is no focusing phase here, so the phase itself is the index of the character.
    const std::size_t index = static_cast<std::size_t>(phase_);
    // The keyboard focus is required for each character but not after the last one, so a field
    // that gives it up on receiving the final character does not fail the step.
    if (index < Utf8Characters(step.text).size() && !host_.input().HasFocus()) {
      return Fail("a field with the keyboard", "none");
    }
    return TypeNext(step, index);
  }

  Result ExpectFocus(const ScriptStep& step) {
    std::string error;
    View* v = Lookup(step.path, error);
    if (v == nullptr) return Fail("a view at " + step.path, "none (" + error + ")");
    // The focus ring is compared, not HasFocus(), which tells whether a field is taking typed
    // text. The check is made once, without waiting.
    const View* ringed = host_.input().KeyboardFocus();
    if (ringed == v) return Result::Ok;
    return Fail("the focus on " + step.path,
                ringed == nullptr ? "no focus ring" : "it on " + ringed->Path());
  }

  // Tab, a press a frame, until the ring is on the view: what a person using keys does to reach
  // a control, whatever loading sign or message is in the way for a moment.
  Result TabTo(const ScriptStep& step) {
    StartDeadline(step);
    std::string error;
    View* v = Lookup(step.path, error);
    const View* ringed = host_.input().KeyboardFocus();
    // The null test matters: with neither a view nor a ring, both pointers would be null and
    // compare equal. Arrival is tested before the time limit, so a ring already in place passes
    // even with `within 0`.
    if (v != nullptr && ringed == v) return Result::Ok;
    if (host_.runtime().Time() >= deadline_) {
      return Fail("Tab to reach " + step.path + " within " + Seconds(step.seconds),
                  v == nullptr        ? "no view (" + error + ")"
                  : ringed == nullptr ? "no focus ring"
                                      : "the ring on " + ringed->Path());
    }
    host_.input().Navigate(NavigationKey::Next);
    return Result::Frame;
  }

  // A waiting step's time limit counts from the frame the step began in.
  void StartDeadline(const ScriptStep& step) {
    // Only the first entry sets the limit. A step of 10 s that begins at time 12 keeps 22 as its
    // deadline; set again on each frame, the deadline would move along with the clock and never be
    // reached.
    if (phase_ != 0) return;
    deadline_ = host_.runtime().Time() + step.seconds;
    phase_ = 1;
  }

  // Each key as the window's keyboard sends it: a field with the keyboard takes what it would
  // take there first.
  Result PressKey(const ScriptStep& step) {
    if (Acted()) return Result::Ok;
    InputRouter& in = host_.input();
    const std::string& k = step.text;
    const bool field = in.HasFocus();
    if (k == "back") {
      in.PressKey(Key::Back);
    } else if (k == "screenshot") {
      in.PressKey(Key::Screenshot);
    } else if (k == "escape") {
      // In a field, escape only leaves the field; it takes a second escape to go back.
      if (field) {
        in.Blur();
      } else {
        in.PressKey(Key::Back);
      }
    } else if (k == "enter") {
      if (field) {
        in.Edit(EditKey::Enter);
      } else {
        in.Navigate(NavigationKey::Activate);
      }
      // Sent in both cases, in addition to the edit or the activation above.
      in.PressKey(Key::Enter);
    } else if (k == "space") {
      if (field) {
        in.Text(" ");
      } else {
        in.Navigate(NavigationKey::Activate);
      }
    } else if (k == "tab") {
      in.Navigate(NavigationKey::Next);
      in.PressKey(Key::Tab);
    } else if (k == "shift-tab") {
      in.Navigate(NavigationKey::Previous);
    } else if (k == "left" || k == "right") {
      const bool left = k == "left";
      if (field) {
        in.Edit(left ? EditKey::Left : EditKey::Right);
      } else {
        in.Navigate(left ? NavigationKey::Left : NavigationKey::Right);
      }
    } else if (!field) {  // up, down: a field has no use for them
      // Everything not handled above and not "up" is sent as Down. This relies on the parser
      // letting through only the names in kScriptKeyNames.
      in.Navigate(k == "up" ? NavigationKey::Up : NavigationKey::Down);
    }
    // The step takes a frame even when nothing was sent, as for up or down in a field.
    return ThenFrame();
  }

  Result Wait(const ScriptStep& step) {
    StartDeadline(step);
    // The small margin absorbs rounding: a time added up from frame lengths can fall just short,
    // as ten times 0.1 gives 0.9999999999999999, and the wait would then last a frame too long.
    // `wait 0` passes without a frame.
    return host_.runtime().Time() < deadline_ - 1e-9 ? Result::Frame : Result::Ok;
  }

  Result Until(const ScriptStep& step) {
    StartDeadline(step);
    std::string error;
    View* v = Lookup(step.path, error);
    // A missing view is no failure until the limit, but it does not count as hidden either: `until
    // PATH hidden` needs the view to exist. The condition comes before the limit, so it can still
    // pass in the last frame.
    if (v != nullptr && Holds(*v, step)) return Result::Ok;
    if (host_.runtime().Time() >= deadline_) {
      return Fail(step.path + " " + CheckText(step) + " within " + Seconds(step.seconds),
                  v == nullptr ? "no view (" + error + ")" : Describe(*v, step.check));
    }
    return Result::Frame;
  }

  Result Expect(const ScriptStep& step) {
    std::string error;
    View* v = Lookup(step.path, error);
    if (v == nullptr) return Fail("a view at " + step.path, "none (" + error + ")");
    // Gives views without an enabled state a message of their own; Holds would be false for them
    // whichever state was asked for.
    if (step.check == Check::Enabled || step.check == Check::Disabled) {
      if (!Enabled(*v))
        return Fail(step.path + " " + CheckText(step), "no button, toggle or field");
    }
    if (!Holds(*v, step)) return Fail(step.path + " " + CheckText(step), Describe(*v, step.check));
    return Result::Ok;
  }

  // Exactly the expected registry screen is shown, and no other.
  Result ExpectScreen(const ScriptStep& step) {
    const auto& screens = host_.scene().Screens();
    std::string shown;
    bool wanted = false;
    int count = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
      if (!ShownOnScreen(*screens[i])) continue;
      // All shown screens are counted and listed, not just the wanted one. With screens 2 and 5
      // shown, expecting 2 fails on the count, and the message names both.
      ++count;
      if (static_cast<int>(i) == step.screen) wanted = true;
      shown += (shown.empty() ? "" : ", ") + std::string("screen ") + std::to_string(i) + " (" +
               screens[i]->name() + ")";
    }
    // The index is compared with the list before it is used, as the parser accepts any
    // non-negative number.
    const std::string expected =
        "screen " + std::to_string(step.screen) +
        (step.screen < static_cast<int>(screens.size())
             ? " (" + screens[static_cast<std::size_t>(step.screen)]->name() + ")"
             : " (the registry has " + std::to_string(screens.size()) + " screens)");
    if (!wanted || count != 1) return Fail(expected, shown.empty() ? "no screen shown" : shown);
    return Result::Ok;
  }

  Result Shot(const ScriptStep& step) {
    std::string name = step.text;
    // `home` and `home.png` both save home.png. The length test must come first: for a shorter
    // name, size() - 4 would wrap round and compare would throw.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) name += ".png";
    const std::string folder = host_.ScreenshotFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::string source;
    std::string error;
    if (!host_.Shot(path, source, error)) return Fail("to save " + path, error);
    // Flushed so that the line is readable at once, while the script is still running.
    report_ << "shot " << path << " (" << source << ")\n" << std::flush;
    return Result::Ok;
  }

  Result PageRun(const ScriptStep& step) {
    if (Acted()) return Result::Ok;
    ScriptPage* page = host_.page();
    // A page that exists but does not run script text gets its own message, so that it is not
    // mistaken for a page that is not shown.
    if (page != nullptr && !page->RunsScripts()) {
      return Fail("a web page that runs script text",
                  "pages here run their own files only (their content policy)");
    }
    if (page == nullptr || !page->Run(step.text)) {
      return Fail("a web page shown to run the script in", "none");
    }
    // The script runs in the page's own process; the next frame is the earliest it can act.
    return ThenFrame();
  }

  Result PageUntil(const ScriptStep& step) {
    ScriptPage* page = host_.page();
    // Without a web view no wait can help, so this fails at once; a web view with no page shown
    // yet is waited for below.
    if (page == nullptr) return Fail("a web view", "none on this device");
    const bool address = step.check == Check::PageAddress;
    StartDeadline(step);
    std::string seen;
    if (page->Shown()) {
      seen = address ? page->Address() : page->Text();
      // A part of the address or text is enough, so an empty text is satisfied as soon as a page
      // is shown.
      if (seen.find(step.text) != std::string::npos) return Result::Ok;
    }
    if (host_.runtime().Time() >= deadline_) {
      return Fail(std::string("the page's ") + (address ? "address" : "text") + " to contain " +
                      Quote(step.text) + " within " + Seconds(step.seconds),
                  page->Shown() ? Quote(seen) : "no page shown");
    }
    return Result::Frame;
  }

  Result Pick(const ScriptStep& step) {
    // Stays without a value for `pick cancel`, which the parser stores as an empty text.
    std::optional<std::string> file;
    if (!step.text.empty()) file = step.text;
    if (!host_.AnswerPick(std::move(file))) {
      return Fail("a gallery that takes a scripted pick", "none in this run");
    }
    return Result::Ok;
  }

  Result Dump(const ScriptStep& step) {
    const std::string folder = host_.DumpFolder();
    std::error_code ec;
    // The error code overload keeps a failure from throwing. The result is not looked at here: if
    // the folder is missing, the file below cannot be opened and that is reported.
    std::filesystem::create_directories(folder, ec);
    const std::string path = (std::filesystem::path(folder) / step.text).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << DumpViewTree(host_.scene(), host_.registry());
    out.close();
    // Tested after close(), so a failed open, a failed write and a failed final flush are all
    // caught by this one test.
    if (!out) return Fail("to write the tree to " + path, "the file cannot be written");
    report_ << "dump " << step.text << " (" << path << ")\n" << std::flush;
    return Result::Ok;
  }

  // Const because step_ points into its steps: the list must not change or move while the script
  // runs.
  const Script script_;
  ScriptHost& host_;
  std::ostream& report_;
  std::size_t index_ = 0;
  const ScriptStep* step_ = nullptr;
  // Where the step is: 0 when it starts; each step counts on from there as it needs.
  int phase_ = 0;
  // In the runtime's own time, as set by StartDeadline; it means nothing for steps that do not
  // call that.
  double deadline_ = 0;
  // The field that Type or Clear found in phase 0, kept for its later phases.
  Weak<View> target_;
  bool started_ = false;
  bool ended_ = false;
  ScriptOutcome outcome_;
};

ScriptRun::ScriptRun(Script script, ScriptHost& host, std::ostream& report)
    : driver_(std::make_unique<Driver>(std::move(script), host, report)) {}

// Defined here, where Driver is a complete type, because destroying the unique_ptr requires that.
ScriptRun::~ScriptRun() = default;

bool ScriptRun::Resume() {
  return driver_->Resume();
}

void ScriptRun::ClientEnded() {
  driver_->ClientEnded();
}

bool ScriptRun::Ended() const {
  return driver_->Ended();
}

const ScriptOutcome& ScriptRun::outcome() const {
  return driver_->outcome();
}

ScriptOutcome RunScript(const Script& script, ScriptHost& host, const std::function<bool()>& frame,
                        std::ostream& report) {
  // The run works on its own copy, so the caller's script is left untouched.
  ScriptRun run(script, host, report);
  while (run.Resume()) {
    if (!frame()) {
      // Must be called before the outcome is read: a client that stops in the middle of a step
      // would otherwise leave the outcome at its initial value.
      run.ClientEnded();
      break;
    }
  }
  return run.outcome();
}

}  // namespace rorizar
