/*
 * Drives the client under test frame by frame against faked services. The constructor loads the
 * layout into a scene and wires the frame steps to the runtime, after which virtual time passes
 * through Frames alone. Taps, typed characters and keys are posted to the runtime's input queue
 * and followed by a frame that delivers them. Lookups that miss mark the test failed and hand back
 * null, false or empty text.
 */
#include "tests/fakes/client_harness.hpp"

#include <gtest/gtest.h>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"

namespace rorizar::fakes {

std::string ClientHarness::LayoutDir() {
  return std::string(RORIZAR_SOURCE_DIR) + "/layout";
}

ClientHarness::ClientHarness() : ClientHarness(Options{}) {}

ClientHarness::ClientHarness(Options options) : fakes(LayoutDir(), ::testing::TempDir()) {
  fakes.localisation.SetLanguage(options.language);
  scene = std::make_unique<Scene>(fakes.platform());
  LoadLayout(*scene, ClientComponents(), options.files ? options.files : LayoutFolder(LayoutDir()),
             LayoutOptions{options.settings});
  // Wiring comes before Start and happens even when `start` is false, so a test that starts the
  // scene later needs no further setup.
  WireFrameSteps(runtime, *scene, fakes.platform());
  if (options.start) scene->Start();
}

ClientHarness::~ClientHarness() {
  // The scene's hooks may still reach the runtime while it unloads.
  scene.reset();
}

void ClientHarness::Fail(const std::string& message) {
  // ADD_FAILURE does not stop the test, so callers must still return a harmless value after it.
  ADD_FAILURE() << message;
}

void ClientHarness::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    clock.Advance(kFrame);
    runtime.RunFrame();
  }
}

void ClientHarness::RunFor(double seconds) {
  // Repeated additions of 1/30 can land a hair below the target; the small allowance keeps
  // RunFor(1) at 30 frames instead of a 31st.
  const double until = runtime.Time() + seconds - 1e-9;
  while (runtime.Time() < until) Frames(1);
}

bool ClientHarness::RunUntil(const std::function<bool()>& condition, double seconds) {
  const double until = runtime.Time() + seconds;
  // The condition is checked before the deadline, so one that already holds costs no frame and one
  // met on the last frame still passes.
  while (!condition()) {
    if (runtime.Time() >= until) {
      Fail("condition not met within " + std::to_string(seconds) + " s");
      return false;
    }
    Frames(1);
  }
  return true;
}

View* ClientHarness::Find(std::string_view path) {
  View* v = scene->Find(path);
  if (v == nullptr) Fail("no view at '" + std::string(path) + "'");
  return v;
}

bool ClientHarness::Visible(std::string_view path) {
  View* v = Find(path);
  return v != nullptr && v->ActiveInHierarchy();
}

std::string ClientHarness::Text(std::string_view path) {
  View* v = Find(path);
  if (v == nullptr) return {};
  if (auto* label = v->GetComponent<Label>()) return label->text;
  if (auto* input = v->GetComponent<TextInput>()) return input->text();
  Fail("'" + std::string(path) + "' shows no text");
  return {};
}

bool ClientHarness::Tap(std::string_view path) {
  View* v = Find(path);
  if (v == nullptr) return false;
  if (!v->ActiveInHierarchy()) {
    Fail("tap on hidden '" + std::string(path) + "'");
    return false;
  }
  // The event holds a weak reference because the view may be destroyed before the frame delivers
  // it; the tap then does nothing, yet Tap still returns true.
  Weak<View> target = v->GetWeak();
  bool tappable = v->GetComponent<Button>() != nullptr || v->GetComponent<Toggle>() != nullptr;
  if (!tappable) {
    Fail("'" + std::string(path) + "' cannot be tapped");
    return false;
  }
  runtime.input().Post([target] {
    View* view = target.Get();
    if (view == nullptr) return;
    if (auto* button = view->GetComponent<Button>()) {
      button->Click();
    } else if (auto* toggle = view->GetComponent<Toggle>()) {
      toggle->Tap();
    }
  });
  Frames(1);
  return true;
}

void ClientHarness::Type(std::string_view path, std::string_view text) {
  View* v = Find(path);
  if (v == nullptr) return;
  if (v->GetComponent<TextInput>() == nullptr) {
    Fail("'" + std::string(path) + "' is not a text field");
    return;
  }
  // Hidden fields are accepted here, unlike in Tap.
  Weak<View> target = v->GetWeak();
  // One whole UTF-8 character per event.
  for (const std::string& character : Utf8Characters(std::string(text))) {
    runtime.input().Post([target, character] {
      if (View* view = target.Get()) {
        if (auto* input = view->GetComponent<TextInput>()) input->TypeCharacter(character);
      }
    });
    Frames(1);
  }
}

void ClientHarness::ShowScreenAlone(std::size_t index) {
  const auto& screens = scene->Screens();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    // An index past the end matches no screen and turns them all off.
    screens[i]->SetActive(i == index);
    if (auto* canvas = screens[i]->GetComponent<Canvas>()) canvas->enabled = i == index;
  }
}

void ClientHarness::Back() {
  PressKey(Key::Back);
}

void ClientHarness::PressKey(Key key) {
  runtime.input().PostKey(key);
  Frames(1);
}

}  // namespace rorizar::fakes
