/*
 * Parses script text and plays it against an in-process client, comparing the resulting steps,
 * outcomes and messages word for word, so a change to an error's wording breaks these tests. Two
 * tables cover parsing alone: one line gives either a complete step or an exact error. The run
 * tests go through a shared helper that parses the text, hands the steps to a runner and returns
 * the outcome, while the client, its clock and the report stay alive between runs of the same
 * test. Cases that would disturb one another build a new client instead. The last test compares
 * lines of the view tree dump.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/script.hpp"
#include "app/script_driver.hpp"
#include "app/tree_dump.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "tests/unit/desktop/desktop_fixture.hpp"

namespace rorizar {
namespace {

using desktop_test::DemoLayoutDir;
using desktop_test::HarnessHost;
using desktop_test::OneScreen;
using desktop_test::WithFiles;
using fakes::ClientHarness;
using Op = ScriptStep::Op;
using Check = ScriptStep::Check;

// One script line and the complete step it must become. The table fills the fields by position, so
// their order matters. Fields that a command has no use for are still compared, against an empty
// string, Check::Visible or 0.
struct GoodLine {
  const char* line;
  Op op;
  std::string path;
  std::string text;
  Check check;
  // The length of a wait, or the time limit of until and page-until. Those two expect 10 when the
  // line has no within.
  double seconds;
};

class ScriptLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(ScriptLines, ReadAsWritten) {
  const GoodLine& c = GetParam();
  std::string error;
  // The parsed script is dereferenced below, so both this result and the step count are asserted
  // first: a failed expectation would carry on into a missing script or an empty list.
  auto script = ParseScript("t.script", c.line, error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->steps.size(), 1u);
  const ScriptStep& s = script->steps[0];
  EXPECT_EQ(s.op, c.op);
  EXPECT_EQ(s.path, c.path);
  EXPECT_EQ(s.text, c.text);
  EXPECT_EQ(s.check, c.check);
  EXPECT_DOUBLE_EQ(s.seconds, c.seconds);
  EXPECT_EQ(s.line, 1);
}

// Some cases look alike but differ on purpose. "until A text=... within 4" splits off the limit,
// while "expect A text=x within 3" keeps "x within 3" as the text, since expect does not wait.
// Quotes keep outer spaces and turn \n into a line break. "pick cancel" gives an empty text, and
// "pick ./cancel" is how a file of that name is picked.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLines,
    ::testing::Values(
        GoodLine{"tap LoginScreen/GetSms", Op::Tap, "LoginScreen/GetSms", "", Check::Visible, 0},
        GoodLine{"tap \"Получить СМС\"", Op::TapText, "", "Получить СМС", Check::Visible, 0},
        GoodLine{"type @LoginScreen.inputField 7 904", Op::Type, "@LoginScreen.inputField", "7 904",
                 Check::Visible, 0},
        GoodLine{"type A/B \"  two spaces \"", Op::Type, "A/B", "  two spaces ", Check::Visible, 0},
        GoodLine{"wait 2.5", Op::Wait, "", "", Check::Visible, 2.5},
        GoodLine{"until A visible", Op::Until, "A", "", Check::Visible, 10},
        GoodLine{"until A hidden within 3", Op::Until, "A", "", Check::Hidden, 3},
        GoodLine{"until A text=Повторная отправка within 4", Op::Until, "A", "Повторная отправка",
                 Check::Text, 4},
        GoodLine{"until A text=\"a\\nb\" within 1", Op::Until, "A", "a\nb", Check::Text, 1},
        GoodLine{"expect @AppManager.codeTimer disabled", Op::Expect, "@AppManager.codeTimer", "",
                 Check::Disabled, 0},
        GoodLine{"expect A text=", Op::Expect, "A", "", Check::Text, 0},
        GoodLine{"expect A text=x within 3", Op::Expect, "A", "x within 3", Check::Text, 0},
        GoodLine{"key screenshot", Op::Key, "", "screenshot", Check::Visible, 0},
        GoodLine{"shot 01-home", Op::Shot, "", "01-home", Check::Visible, 0},
        GoodLine{"  dump tree.json  ", Op::Dump, "", "tree.json", Check::Visible, 0},
        GoodLine{"page-run document.forms[0].submit()", Op::PageRun, "",
                 "document.forms[0].submit()", Check::Visible, 0},
        GoodLine{"page-until address /cards/form/", Op::PageUntil, "", "/cards/form/",
                 Check::PageAddress, 10},
        GoodLine{"page-until text \"Карта привязана\" within 20", Op::PageUntil, "",
                 "Карта привязана", Check::PageText, 20},
        GoodLine{"pick photos/my cat.jpg", Op::Pick, "", "photos/my cat.jpg", Check::Visible, 0},
        GoodLine{"pick cancel", Op::Pick, "", "", Check::Visible, 0},
        GoodLine{"pick ./cancel", Op::Pick, "", "./cancel", Check::Visible, 0}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

// A script that must be refused, with the whole error it must give, including the script's name
// and the line number.
struct BadLine {
  const char* text;
  std::string error;
};

// Shared by the four refused dump names. ".hidden" gets the same message although its characters
// are all on the list, so a leading dot is refused as well.
const std::string kBadDumpName =
    "t.script:1: a dump's file name uses letters, digits, '_', '-' and '.' only";

class BadScripts : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScripts, NameTheLineAndTheMistake) {
  std::string error;
  EXPECT_FALSE(ParseScript("t.script", GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadScripts,
    ::testing::Values(
        BadLine{"# comment\n\nclick A", "t.script:3: unknown command 'click'"},
        BadLine{"wait soon", "t.script:1: wait takes a number of seconds"},
        BadLine{"wait -1", "t.script:1: wait takes a number of seconds"},
        BadLine{"tap", "t.script:1: tap needs a view path"},
        BadLine{"tap A B", "t.script:1: unexpected text after tap"},
        BadLine{"tap \"open", "t.script:1: a quoted text has no closing quote"},
        BadLine{"type A", "t.script:1: type needs the text to type"},
        BadLine{"expect A shown",
                "t.script:1: unknown condition 'shown' (visible, hidden, "
                "enabled, disabled or text=TEXT)"},
        BadLine{"until A enabled",
                "t.script:1: unknown condition 'enabled' (visible, hidden or "
                "text=TEXT)"},
        BadLine{"until A visible within", "t.script:1: within takes a number of seconds"},
        BadLine{"until A visible soon", "t.script:1: unexpected text after the condition"},
        BadLine{"key menu",
                "t.script:1: unknown key 'menu' (back, escape, screenshot, enter, space, tab, "
                "shift-tab, up, down, left, right)"},
        BadLine{"expect-screen two",
                "t.script:1: expect-screen takes a screen name (Home, Settings, ...) or index"},
        BadLine{"shot ../../etc/x",
                "t.script:1: a shot's name uses letters, digits, '_', '-' and "
                "'.' only"},
        BadLine{"shot", "t.script:1: shot needs a name"}, BadLine{"dump ../../x", kBadDumpName},
        BadLine{"dump /tmp/tree.json", kBadDumpName}, BadLine{"dump .hidden", kBadDumpName},
        BadLine{"dump sub/tree.json", kBadDumpName},
        BadLine{"dump", "t.script:1: dump needs a file"},
        BadLine{"page-run", "t.script:1: page-run needs a script to run in the page"},
        BadLine{"page-until title x",
                "t.script:1: page-until waits for the page's address or text"},
        BadLine{"page-until text", "t.script:1: page-until needs the text to wait for"},
        BadLine{"page-until text two words",
                "t.script:1: page-until takes a quoted text, then optionally within SECONDS"},
        BadLine{"pick", "t.script:1: pick needs a file or cancel"}),
    [](const auto& info) { return "Bad" + std::to_string(info.index); });

// Scripts run in-process against the journeys' demo layout; a table's cases each take a client
// of their own.
struct DemoRun {
  DemoRun() : client(Options()), host(client) {}

  // Static because the constructor calls it to build the client, before any member exists. Within
  // this struct the bare name Options means this function, so the type needs its full name.
  static ClientHarness::Options Options() {
    ClientHarness::Options o;
    o.files = LayoutFolder(DemoLayoutDir());
    o.language = "Russian";
    return o;
  }

  // Parses and plays a script on the client as the previous run left it: clicks, typed text and
  // time carry over. The report grows from run to run too. A parse error is recorded with EXPECT,
  // since ASSERT cannot be used in a function that returns a value, and the caller gets a default
  // outcome.
  ScriptOutcome Run(const std::string& text) {
    std::string error;
    auto script = ParseScript("journey.script", text, error);
    EXPECT_TRUE(script) << error;
    if (!script) return {};
    return RunScript(
        *script, host, [this] { return host.Frame(); }, report);
  }

  // Must stay declared before the host, which is constructed from it: members are built in the
  // order of declaration and destroyed in reverse.
  ClientHarness client;
  HarnessHost host;
  std::ostringstream report;
};

// The framework builds a new fixture for each test, so no test sees another's clicks or time. The
// class has the same name as the runner in the enclosing namespace, which is why that one is
// written rorizar::ScriptRun below.
class ScriptRun : public ::testing::Test, protected DemoRun {
 protected:
  using DemoRun::Run;  // not the framework's own
};

TEST_F(ScriptRun, PassingScriptTapsTypesAndChecks) {
  // The same button is tapped twice, once through its handler and once through its visible text,
  // so the count of 2 shows that both ways reach it. Nothing is typed, so the label of changes
  // stays at 0.
  const ScriptOutcome o =
      Run("expect DemoScreen/Title text=Роризар\n"
          "tap @DemoScreen.Press\n"
          "tap \"Нажать\"\n"
          "expect DemoScreen/Clicks text=2\n"
          "expect-screen 0\n"
          "expect @DemoScreen.changesLabel text=0\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  EXPECT_EQ(client.Text("DemoScreen/Clicks"), "2");
}

TEST_F(ScriptRun, FailingExpectNamesLineExpectedAndFound) {
  const ScriptOutcome o =
      Run("# a comment line still counts\n"
          "tap @DemoScreen.Press\n"
          "expect DemoScreen/Clicks text=5\n"
          "tap @DemoScreen.Press\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.line, 3);
  EXPECT_EQ(o.message, "journey.script:3: expected DemoScreen/Clicks text=\"5\", found text=\"1\"");
  // Nothing after the failed step runs.
  EXPECT_EQ(client.Text("DemoScreen/Clicks"), "1");
}

TEST_F(ScriptRun, TapOnHiddenOrCoveredElementFails) {
  // The three runs share one client. None of the taps may get through, which the click count of 0
  // at the end confirms for all of them together.
  ScriptOutcome o = Run("tap DemoScreen/Hidden\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected DemoScreen/Hidden to be tappable, found it hidden");
  o = Run("tap DemoScreen/Covered\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected DemoScreen/Covered to be tappable, found it covered by "
            "DemoScreen/Cover");
  // This text is on screen and not hidden, but there is no control under it to receive the tap, so
  // the failure has a message of its own.
  o = Run("tap \"Крышка\"\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(
      o.message,
      "journey.script:1: expected the text \"Крышка\" to be tappable, found no button, toggle "
      "or field under it");
  EXPECT_EQ(client.Text("DemoScreen/Clicks"), "0");
}

// Each of these four letters takes two bytes in UTF-8. Four changes, each holding a whole letter
// more than the last, show that typing goes by character and not by byte.
TEST_F(ScriptRun, TypingCyrillicDeliversOneChangePerCharacter) {
  std::vector<std::string> changes;
  client.Get<TextInput>("DemoScreen/Name")->onValueChanged.AddListener([&](const std::string& t) {
    changes.push_back(t);
  });
  const ScriptOutcome o = Run("type DemoScreen/Name Ёжик\nexpect DemoScreen/Changes text=4\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  EXPECT_EQ(changes, (std::vector<std::string>{"Ё", "Ёж", "Ёжи", "Ёжик"}));
}

TEST_F(ScriptRun, EnterEndsTheEditAsTheKeyboardDoes) {
  std::vector<std::string> ended;
  client.Get<TextInput>("DemoScreen/Name")->onEndEdit.AddListener([&](const std::string& t) {
    ended.push_back(t);
  });
  // The first enter ends the edit and takes the keyboard from the field. The second finds no edit
  // to end: it must not raise the event again, yet the step still passes.
  const ScriptOutcome o = Run("type DemoScreen/Name ab\nkey enter\nkey enter\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  EXPECT_EQ(ended, std::vector<std::string>{"ab"}) << "once, while the field had the keyboard";
  EXPECT_FALSE(host.input().HasFocus());
}

TEST_F(ScriptRun, ClearIsOneChange) {
  // Typing "ab" makes two changes, "a" and "ab", and clearing adds one more, giving 3. Deleting
  // letter by letter would give 4.
  const ScriptOutcome o =
      Run("type DemoScreen/Name ab\n"
          "clear DemoScreen/Name\n"
          "expect DemoScreen/Name text=\n"
          "expect DemoScreen/Changes text=3\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
}

TEST_F(ScriptRun, UntilWaitsForTheConditionAndTimesOut) {
  // The demo clock ticks once a second.
  ScriptOutcome o = Run("until DemoScreen/Clock text=2 s within 5\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  // The limit and the wait go by the client's clock: the run stops once the text matches at about
  // 2 s and does not use up the 5 s allowed.
  EXPECT_NEAR(client.runtime.Time(), 2.0, 0.1);
  // This run starts where the last one stopped, at about 2 s, and gives up 1.5 s later at about
  // 3.5 s. The clock then reads "3 s", which is the text the message must report.
  o = Run("until DemoScreen/Clock text=never within 1.5\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected DemoScreen/Clock text=\"never\" within 1.5 s, found "
            "text=\"3 s\"");
}

// A page whose text arrives a few reads after it is asked for, as a page's text does.
class SlowPage final : public ScriptPage {
 public:
  bool Shown() override { return shown; }
  // Refuses while the page is not shown and records nothing, so the list holds just the scripts
  // that were accepted.
  bool Run(const std::string& script) override {
    if (!shown) return false;
    scripts.push_back(script);
    return true;
  }
  std::string Address() override { return "http://127.0.0.1:8080/cards/form/ab"; }
  // The first three reads return an empty text and the fourth the full one, so a step that looked
  // once and gave up would fail.
  std::string Text() override { return ++reads > 3 ? "Карта •••• 1111 привязана" : ""; }

  bool shown = true;
  int reads = 0;
  std::vector<std::string> scripts;
};

TEST_F(ScriptRun, PageCommandsActInTheShownPageAndWaitForIt) {
  SlowPage page;
  // The host is given a pointer to a local page, so it has to be cleared before the page goes out
  // of scope.
  host.shownPage = &page;
  ScriptOutcome o =
      Run("page-until address /cards/form/\n"
          "page-run \"document.querySelector('form').submit()\"\n"
          "page-until text привязана within 2\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  // The quotes around the script in the step are taken off before the page receives it, while the
  // single quotes inside it stay.
  EXPECT_EQ(page.scripts, (std::vector<std::string>{"document.querySelector('form').submit()"}));
  EXPECT_GE(page.reads, 4);

  // The page is past its slow reads by now, so the full text is there from the start and appears
  // in the message as what was found.
  o = Run("page-until text never within 0.5\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected the page's text to contain \"never\" within 0.5 s, found "
            "\"Карта •••• 1111 привязана\"");

  // A page that exists but is not shown counts as no page at all.
  page.shown = false;
  o = Run("page-run x()\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected a web page shown to run the script in, found none");
  host.shownPage = nullptr;
  o = Run("page-until address x\n");
  EXPECT_EQ(o.kind, ScriptOutcome::Kind::Failed);
}

TEST_F(ScriptRun, ExpectScreenReportsWhatIsShown) {
  // The screen is asked for by index, but the message gives both index and name for the expected
  // and the found screen.
  const ScriptOutcome o = Run("expect-screen 1\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected screen 1 (SecondScreen), found screen 0 (DemoScreen)");
}

TEST_F(ScriptRun, MissingViewsAndControllersAreNamed) {
  struct Case {
    const char* line;
    const char* message;
  };
  // One client serves all the cases, as a failed expect changes nothing. The cases fail at
  // different points of the lookup: the child, the root, the controller's field, the component
  // kind, and last a view that is found but has no control to be enabled.
  for (const Case& c : {
           Case{
               "expect DemoScreen/Nope visible",
               "expected a view at DemoScreen/Nope, found none ('DemoScreen' has no child 'Nope')"},
           Case{"expect Nowhere/Title visible",
                "expected a view at Nowhere/Title, found none (no screen or overlay 'Nowhere')"},
           Case{"expect @DemoScreen.nothing visible",
                "expected a view at @DemoScreen.nothing, found none (DemoScreen has no field or "
                "handler 'nothing')"},
           Case{"expect @Ghost.field visible",
                "expected a view at @Ghost.field, found none (no component kind 'Ghost')"},
           Case{"expect DemoScreen/Title enabled",
                "expected DemoScreen/Title enabled, found no button, toggle or field"},
       }) {
    const ScriptOutcome o = Run(c.line);
    ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed) << c.line;
    EXPECT_EQ(o.message, std::string("journey.script:1: ") + c.message);
  }
}

// Quitting on the last step ends a script; quitting before it leaves steps that never ran, which
// fails the run rather than passing it unchecked.
TEST_F(ScriptRun, AClientThatQuitsBeforeTheLastStepFailsTheRun) {
  struct Case {
    const char* script;
    ScriptOutcome::Kind kind;
    int line;
    const char* message;
  };
  for (const Case& c : {
           Case{"tap @DemoScreen.Press\nback\n", ScriptOutcome::Kind::Quit, 2, ""},
           Case{"tap @DemoScreen.Press\nback\ntap @DemoScreen.Press\n", ScriptOutcome::Kind::Failed,
                2,
                "journey.script:2: expected the client to run on for the steps after this one, "
                "found it ended here"},
           Case{"tap @DemoScreen.Press\nkey back\nwait 1\nexpect DemoScreen/Clicks text=1\n",
                ScriptOutcome::Kind::Failed, 2,
                "journey.script:2: expected the client to run on for the steps after this one, "
                "found it ended here"},
       }) {
    SCOPED_TRACE(c.script);
    // Each case ends its client, so the next needs a new one. The single tap before the quit
    // leaves the count at 1.
    DemoRun fresh;
    const ScriptOutcome o = fresh.Run(c.script);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.line, c.line);
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(fresh.client.Text("DemoScreen/Clicks"), "1") << "a step after the quit ran";
  }
}

// A host whose frames come from an event loop calls in once a frame: each call does what falls
// between two frames and no more, so typing still arrives a character a frame, waits end on the
// client's time, and a client that stops mid-script ends the run where it stopped.
TEST_F(ScriptRun, PlayedAFrameAtATimeEachCallDoesOnlyWhatFallsBetweenTwoFrames) {
  std::vector<std::string> changes;
  client.Get<TextInput>("DemoScreen/Name")->onValueChanged.AddListener([&](const std::string& t) {
    changes.push_back(t);
  });
  std::string error;
  auto script = ParseScript("journey.script",
                            "type DemoScreen/Name Ёж\n"
                            "tap @DemoScreen.Press\n"
                            "wait 0.5\n"
                            "until DemoScreen/Clicks text=1\n"
                            "expect DemoScreen/Changes text=2\n",
                            error);
  ASSERT_TRUE(script) << error;
  // The qualified name picks the runner itself, not the test fixture of the same name.
  rorizar::ScriptRun run(*script, host, report);
  int calls = 0;
  // How many changes had arrived after each call to Resume, before the frame that follows it.
  std::vector<std::size_t> seen;
  // Resume returns true while the script needs another frame, and the caller must then run that
  // frame, or the client's time stands still and the wait never ends. The limit on calls turns
  // such a hang into a failure.
  while (run.Resume()) {
    ++calls;
    seen.push_back(changes.size());
    ASSERT_LT(calls, 1000) << "the run never ended";
    host.Frame();
  }
  EXPECT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome().kind, ScriptOutcome::Kind::Passed) << run.outcome().message;
  EXPECT_EQ(changes, (std::vector<std::string>{"Ё", "Ёж"}));
  // Each character takes a frame of its own before the next step looks: never two at once.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1] + 1) << i;
  // Complements the loop above, which does not check the first entry: there must be a moment with
  // exactly one letter delivered, so the two cannot have come together.
  EXPECT_NE(std::find(seen.begin(), seen.end(), 1u), seen.end());
  EXPECT_GE(client.runtime.Time(), 0.5);
  EXPECT_FALSE(run.Resume()) << "an ended run asks for no frame";

  DemoRun stopped;
  auto waits = ParseScript("journey.script", "wait 5\nexpect DemoScreen/Clicks text=0\n", error);
  ASSERT_TRUE(waits) << error;
  rorizar::ScriptRun halted(*waits, stopped.host, stopped.report);
  ASSERT_TRUE(halted.Resume());
  stopped.host.Frame();
  ASSERT_TRUE(halted.Resume());
  halted.ClientEnded();
  EXPECT_TRUE(halted.Ended());
  EXPECT_FALSE(halted.Resume());
  EXPECT_EQ(halted.outcome().kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(halted.outcome().message,
            "journey.script:1: expected the client to run on for the steps after this one, found "
            "it ended here");
}

// Where the device offers no way to type, or its pages run no script text, a step that needs
// them says so instead of passing unseen.
TEST_F(ScriptRun, ADeviceWithoutTypingOrPageScriptsFailsTheStepsThatNeedThem) {
  // The step must fail before anything reaches the field, so the count of changes stays at 0.
  host.typing = false;
  ScriptOutcome o = Run("type DemoScreen/Name a\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:1: expected a way to type into the field with the keyboard, found "
            "none on this device");
  EXPECT_EQ(client.Text("DemoScreen/Changes"), "0");

  class PolicyPage final : public ScriptPage {
   public:
    bool Shown() override { return true; }
    // Would report success if it were called. A count of 0 therefore shows that the step was
    // refused because of RunsScripts, before the page was handed any script.
    bool Run(const std::string&) override {
      ++runs;
      return true;
    }
    std::string Address() override { return "http://127.0.0.1:8080/cards/form/ab"; }
    std::string Text() override { return "Номер карты"; }
    bool RunsScripts() override { return false; }
    int runs = 0;
  } page;
  host.shownPage = &page;
  o = Run("page-until text Номер\npage-run x()\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Failed);
  EXPECT_EQ(o.message,
            "journey.script:2: expected a web page that runs script text, found pages here run "
            "their own files only (their content policy)");
  EXPECT_EQ(page.runs, 0);
  host.shownPage = nullptr;
}

// Keys drive the focus ring as the window's keyboard does; the ring and the keyboard are checked
// where they are, and a step that needs them says what it found instead.
TEST_F(ScriptRun, KeysMoveTheRingAndTypeWhereItIs) {
  struct Case {
    const char* script;
    const char* message;  // empty: the run passes
  };
  // In the first case Tab puts the ring on the button, enter and space click it once each for a
  // count of 2, and the next Tab reaches the field, which takes the typed text. Shift-tab then
  // goes back to the button. A hidden view is never reached by Tab, so the last case runs out its
  // 0.2 s and names where the ring was.
  for (const Case& c : {
           Case{"key tab\nexpect-focus @DemoScreen.Press\nkey enter\nkey space\n"
                "expect DemoScreen/Clicks text=2\n"
                "key tab\nexpect-focus DemoScreen/Name\ntype-focused Ёж\n"
                "expect DemoScreen/Name text=Ёж\nkey shift-tab\nexpect-focus @DemoScreen.Press\n",
                ""},
           Case{"expect-focus @DemoScreen.Press\n",
                "journey.script:1: expected the focus on @DemoScreen.Press, found no focus ring"},
           Case{"key tab\nexpect-focus DemoScreen/Name\n",
                "journey.script:2: expected the focus on DemoScreen/Name, found it on "
                "DemoScreen/Press"},
           Case{"type-focused x\n",
                "journey.script:1: expected a field with the keyboard, found none"},
           Case{"tab-to DemoScreen/Name\ntype-focused а\nexpect DemoScreen/Name text=а\n", ""},
           Case{"tab-to DemoScreen/Hidden within 0.2\n",
                "journey.script:1: expected Tab to reach DemoScreen/Hidden within 0.2 s, found the "
                "ring on DemoScreen/Press"},
       }) {
    SCOPED_TRACE(c.script);
    DemoRun fresh;
    const ScriptOutcome o = fresh.Run(c.script);
    // The expected kind follows from the message: an empty one means the run passes, and the
    // comparison below then also checks that a passing run leaves no message.
    EXPECT_EQ(o.kind,
              *c.message == '\0' ? ScriptOutcome::Kind::Passed : ScriptOutcome::Kind::Failed);
    EXPECT_EQ(o.message, c.message);
  }
}

TEST_F(ScriptRun, ShotAndDumpAreWrittenAndReported) {
  const ScriptOutcome o = Run("shot first\ndump rorizar-tree.json\n");
  ASSERT_EQ(o.kind, ScriptOutcome::Kind::Passed) << o.message;
  const std::string shot = host.folder + "/first.png";
  // A dump lands beside the shots unless the host names a folder of its own.
  const std::string dump = host.folder + "/rorizar-tree.json";
  EXPECT_TRUE(std::filesystem::file_size(shot) > 1000);
  // The whole report is compared, so the order of the lines and the absence of others are checked
  // too. The dump's line gives the name as written in the script, then the full path.
  EXPECT_EQ(report.str(),
            "shot " + shot + " (from the renderer)\ndump rorizar-tree.json (" + dump + ")\n");
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  // Three samples of the dump: a view's path, an event with the handler it calls, and a
  // controller's field with the view it is bound to.
  EXPECT_NE(text.str().find(R"("path":"DemoScreen/Press")"), std::string::npos);
  EXPECT_NE(text.str().find(R"({"event":"onClick","handler":"DemoScreen.Press"})"),
            std::string::npos);
  EXPECT_NE(text.str().find(R"("changesLabel":"DemoScreen/Changes")"), std::string::npos);
}

// One line per view, with everything a script author looks for (a screen reader's role and name
// too); the toolkit's own elements are kinds of a view, never its controllers.
TEST(TreeDump, ListsEveryViewWithItsState) {
  // The input differs from the dump where values are worked out. The caption at [10, 10] inside a
  // strip at [0, 100] is listed at [10, 110], in the screen's coordinates. A colour given without
  // alpha gets 255. The button's label becomes its accessible name, and its interactable flag
  // appears as enabled.
  ClientHarness client(WithFiles(OneScreen(R"([
      {"name": "Strip", "rect": [0, 100, 390, 200], "components": [{"type": "ScrollView", "horizontal": true}],
       "children": [{"name": "Caption", "rect": [10, 10, 100, 40.5], "components": [{"type": "Label", "text": "Вода \"1\"", "color": [0, 33, 74]}]}]},
      {"name": "Go", "active": false, "rect": [0, 400, 100, 50], "components": [{"type": "Image", "color": [41, 209, 36, 128]}, {"type": "Button", "interactable": false, "label": "Дальше"}]}])")));
  const std::string dump = DumpViewTree(*client.scene, ClientComponents());
  for (
      const char* line : {
          R"({"path":"S/Strip","active":true,"activeSelf":true,"shown":true,"kinds":["ScrollView"],"rect":[0,100,390,200],"handlers":[],"controllers":[]})",
          R"({"path":"S/Strip/Caption","active":true,"activeSelf":true,"shown":true,"kinds":["Label"],"text":"Вода \"1\"","color":[0,33,74,255],"role":"text","name":"Вода \"1\"","rect":[10,110,100,40.5],"handlers":[],"controllers":[]})",
          R"({"path":"S/Go","active":false,"activeSelf":false,"shown":false,"kinds":["Image","Button"],"enabled":false,"color":[41,209,36,128],"role":"button","name":"Дальше","rect":[0,400,100,50],"handlers":[],"controllers":[]})",
      }) {
    // The line break put in front ties the match to the start of a line. What follows the closing
    // brace is not compared.
    EXPECT_NE(dump.find(std::string("\n") + line), std::string::npos) << line << "\nin:\n" << dump;
  }
}

}  // namespace
}  // namespace rorizar
