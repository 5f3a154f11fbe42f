#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/layout_loader.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"
#include "tests/fakes/fake_platform.hpp"
#include "tests/fakes/record_defaults_guard.hpp"

namespace rorizar::fakes {

// The client as a test sees it: the real layout loaded with every service faked and time that
// moves only when the test says so, one frame of 1/30 s at a time.
class ClientHarness {
 public:
  struct Options {
    std::vector<std::pair<std::string, std::string>> settings;  // as `--set`
    std::string language = "Russian";
    LayoutFiles files;  // default: the project's layout folder
    bool start = true;  // wake and enable the scene at once
  };

  ClientHarness();
  explicit ClientHarness(Options options);
  ~ClientHarness();
  ClientHarness(const ClientHarness&) = delete;
  ClientHarness& operator=(const ClientHarness&) = delete;

  static constexpr double kFrame = 1.0 / 30.0;
  static std::string LayoutDir();

  // Runs `n` frames, each advancing the clock by one frame first.
  void Frames(int n = 1);
  // Runs frames until at least `seconds` have passed.
  void RunFor(double seconds);
  // Runs frames until `condition` holds, failing the test after `seconds` of virtual time.
  bool RunUntil(const std::function<bool()>& condition, double seconds = 10);

  // Looks a view up by "Root/child/..."; fails the test (and returns nullptr) when it is missing.
  View* Find(std::string_view path);
  template <class T>
  T* Get(std::string_view path) {
    View* v = Find(path);
    if (v == nullptr) return nullptr;
    T* c = v->GetComponent<T>();
    if (c == nullptr) Fail("'" + std::string(path) + "' has no " + std::string(T::kTypeName));
    return c;
  }
  bool Visible(std::string_view path);
  // The text of the label or text field at `path`.
  std::string Text(std::string_view path);

  // A tap on the button or toggle at `path`, delivered in the input step of the next frame.
  // Fails the test when the element is hidden or cannot be tapped.
  bool Tap(std::string_view path);
  // Types `text` into the field at `path`, one character per frame, each a change event.
  void Type(std::string_view path, std::string_view text);
  // Registry screen `index` shown alone, its canvas on and every other screen off, without going
  // through the manager (a screen nothing leads to yet is shown all the same).
  void ShowScreenAlone(std::size_t index);
  // The device back key, delivered in the next frame.
  void Back();
  void PressKey(Key key);

  // First, so it goes last: the layout's default token and phone, which the manager hands to every
  // record made in the process, are forgotten with the client and never reach the next test.
  RecordDefaultsGuard recordDefaults;
  FakePlatform fakes;
  VirtualClock clock;
  Runtime runtime{clock, fakes.log};
  std::unique_ptr<Scene> scene;

 private:
  void Fail(const std::string& message);
};

}  // namespace rorizar::fakes
