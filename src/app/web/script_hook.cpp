// The test build's script hook: the page fetches a script from the client's own origin and hands
// it here; it is played one step per animation frame, after the frame's drawing, with the taps
// and keys through the same input router the page's events reach, the typing through the
// field's own <input> and the shots from the canvas. Only the test build links this file.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/client_components.hpp"
#include "app/script.hpp"
#include "app/script_driver.hpp"
#include "app/web/test_hooks.hpp"

extern "C" {
// js_test/library_script_hook.js
void rorizar_script_hook_install();
// js_test/library_text_boxes_hook.js
void rorizar_text_boxes_hook_install();
int rorizar_script_shot(const char* name);
int rorizar_script_type(const char* character);
int rorizar_script_page_shown();
char* rorizar_script_page_address();
char* rorizar_script_page_text();
void rorizar_script_ended(int kind, int line, const char* message, const char* report);
}

namespace rorizar {

namespace {

std::string Take(char* text) {
  std::string out(text != nullptr ? text : "");
  std::free(text);
  return out;
}

// The card form framed over the client: its text and address are read through the frame, which
// is of the client's own origin. The page's content policy runs no script text, so none is run.
class FramedPage final : public ScriptPage {
 public:
  bool Shown() override { return rorizar_script_page_shown() != 0; }
  bool Run(const std::string& /*script*/) override { return false; }
  bool RunsScripts() override { return false; }
  std::string Address() override { return Take(rorizar_script_page_address()); }
  std::string Text() override { return Take(rorizar_script_page_text()); }
};

class WebScriptHost final : public ScriptHost {
 public:
  explicit WebScriptHost(WebClientApp& app) : app_(app) {}

  Scene& scene() override { return *app_.scene(); }
  Runtime& runtime() override { return app_.runtime(); }
  InputRouter& input() override { return app_.input(); }
  const ComponentRegistry& registry() override { return ClientComponents(); }
  bool Shot(const std::string& path, std::string& source, std::string& error) override {
    source = "from the canvas";
    if (rorizar_script_shot(path.c_str()) != 0) return true;
    error = "the canvas gave no picture";
    return false;
  }
  std::string ScreenshotFolder() override { return {}; }
  std::string DumpFolder() override { return "/dumps"; }
  ScriptPage* page() override { return &page_; }
  // As the phone's keyboard types: into the <input> laid over the focused field, whose text then
  // flows into the field.
  bool TypeCharacter(const std::string& character) override {
    return rorizar_script_type(character.c_str()) != 0;
  }

  // Starts a script, ending one that is still running as failed.
  void Start(const std::string& name, const std::string& text) {
    if (run_) Finish(ScriptOutcome{ScriptOutcome::Kind::Failed, 0, "another script began"});
    std::string error;
    std::optional<Script> script = ParseScript(name, text, error);
    if (!script) {
      Finish(ScriptOutcome{ScriptOutcome::Kind::Failed, 0, error});
      return;
    }
    report_.str({});
    run_ = std::make_unique<ScriptRun>(std::move(*script), *this, report_);
  }

  void AfterFrame() {
    if (!run_) return;
    if (app_.QuitRequested()) {
      run_->ClientEnded();
    } else if (run_->Resume()) {
      return;
    }
    Finish(run_->outcome());
  }

 private:
  // Taken by value: the outcome may be the ended run's own, which goes here.
  void Finish(ScriptOutcome outcome) {
    run_.reset();
    rorizar_script_ended(static_cast<int>(outcome.kind), outcome.line, outcome.message.c_str(),
                         report_.str().c_str());
  }

  WebClientApp& app_;
  FramedPage page_;
  std::ostringstream report_;
  std::unique_ptr<ScriptRun> run_;
};

std::unique_ptr<WebScriptHost> g_host;

}  // namespace

void InstallTestHooks(WebClientApp& app) {
  g_host = std::make_unique<WebScriptHost>(app);
  app.OnFrameEnd([] { g_host->AfterFrame(); });
  rorizar_script_hook_install();
  rorizar_text_boxes_hook_install();
}

}  // namespace rorizar

extern "C" {

// The script's name and text (both taken over); the page hears its end by rorizar_script_ended.
EMSCRIPTEN_KEEPALIVE void rorizar_script_start(char* name, char* text) {
  std::string n = rorizar::Take(name);
  std::string t = rorizar::Take(text);
  if (rorizar::g_host) rorizar::g_host->Start(n, t);
}
}
