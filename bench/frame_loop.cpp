// The cost of an idle frame: a loaded scene of 1,000 views with a few components each and 100
// suspended waits, nothing due. This is what the UI thread pays 30 times a second while the
// customer looks at a screen, so it must stay well under the 33 ms a frame has.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop_web_view.hpp"
#include "platform/desktop/gtk_host.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/scene.hpp"
#include "tests/fakes/fake_background_work.hpp"
#include "tests/fakes/fake_gallery.hpp"
#include "tests/fakes/fake_localisation.hpp"
#include "tests/fakes/fake_location.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/fakes/fake_push.hpp"
#include "tests/fakes/fixed_wall_clock.hpp"
#include "tests/fakes/memory_store.hpp"

namespace rorizar {
namespace {

// Services the frame never reaches; the header-only fakes cover the rest.
class IdleAppServices final : public AppServices {
 public:
  void Quit() override {}
  bool QuitRequested() const override { return false; }
  bool OpenURL(const std::string&) override { return true; }
  void SetFullScreen(bool) override {}
  void SetTargetFrameRate(int) override {}
  int ScreenWidth() const override { return 1080; }
  int ScreenHeight() const override { return 1920; }
  std::string ReadOnlyFolder() const override { return {}; }
  std::string WritableFolder() const override { return {}; }
  std::optional<std::string> ReadFile(const std::string&) const override { return std::nullopt; }
  bool WriteFile(const std::string&, const std::string&) override { return false; }
  bool CaptureScreenshot(const std::string&) override { return false; }
};

class IdleHttp final : public Http {
 public:
  HttpRequestHandle Send(HttpRequest, HttpCompletion) override { return {}; }
  void DeliverCompletions() override {}
  bool Busy() const override { return false; }
};

class IdlePictures final : public Pictures {
 public:
  std::shared_ptr<Picture> Decode(std::string_view, std::string& error) override {
    error = "no codecs in the frame benchmark";
    return nullptr;
  }
  std::optional<std::string> EncodeJpeg(const Picture&, int) override { return std::nullopt; }
  std::optional<std::string> EncodePng(const Picture&) override { return std::nullopt; }
};

class IdleWebView final : public WebView {
 public:
  std::unique_ptr<EmbeddedWebView> Create() override { return nullptr; }
};

// The web view the frame carries: none, or the desktop one (GTK pumped every frame, as the client
// does) without a page or, where there is a display, with one page created and then hidden.
enum class FrameWebView { None, Desktop, DesktopHiddenPage };

struct IdleServices {
  explicit IdleServices(FrameWebView kind = FrameWebView::None) : kind(kind) {}

  FrameWebView kind;
  fakes::FakeLog log;
  IdleHttp http;
  fakes::MemoryStore store;
  IdlePictures pictures;
  fakes::FakeLocation location;
  fakes::FakePermissions permissions;
  IdleWebView webView;
  DesktopWebView desktopWebView{log};
  fakes::FakeGallery gallery;
  fakes::FakePush push;
  fakes::FakeLocalisation localisation;
  IdleAppServices app;
  fakes::FixedWallClock wallClock;
  fakes::FakeBackgroundWork background;
  Platform platform{log,
                    http,
                    store,
                    pictures,
                    location,
                    permissions,
                    kind == FrameWebView::None ? static_cast<WebView&>(webView) : desktopWebView,
                    gallery,
                    push,
                    localisation,
                    app,
                    wallClock,
                    background};
};

// A controller with per-frame work, like the manager's countdowns: most views have none.
class Countdown final : public Component {
  RORIZAR_COMPONENT(Countdown)
 public:
  float left = 1e9f;

 protected:
  void Update() override { left -= DeltaTime(); }
};

// Grows a screen breadth first with `branching` children per view until it holds `views`
// views, so a branching of 2 gives a deep screen and 4 a wide, shallow one.
int BuildScreen(Scene& scene, const std::string& name, int views, int branching) {
  View& root = scene.AddRoot(std::make_unique<View>(name), Scene::RootKind::Screen);
  root.AddComponent<Canvas>();
  root.AddComponent<FadeGroup>();
  std::vector<View*> frontier{&root};
  int made = 1;
  int depth = 1;
  while (made < views) {
    std::vector<View*> next;
    for (View* parent : frontier) {
      for (int i = 0; i < branching && made < views; ++i, ++made) {
        View& v = parent->AddChild(name + "_" + std::to_string(made));
        // Every view draws something; many take taps or fade, fewer have per-frame work.
        if (made % 2 == 0) {
          v.AddComponent<Label>().text = "Адрес " + std::to_string(made);
        } else {
          v.AddComponent<Image>();
        }
        if (made % 4 == 0) v.AddComponent<Image>();
        if (made % 2 == 1) v.AddComponent<Button>();
        if (made % 3 == 0) v.AddComponent<FadeGroup>();
        if (made % 7 == 0) v.AddComponent<Animator>();
        if (made % 5 == 0) v.AddComponent<Countdown>();
        next.push_back(&v);
      }
    }
    frontier = std::move(next);
    ++depth;
  }
  return depth;
}

Task<void> WaitFarAway() {
  co_await Seconds(1e6);
}
Task<void> WaitForever() {
  co_await Until([] { return false; });
}

void BM_IdleFrame(benchmark::State& state) {
  const bool onlyOneScreenActive = state.range(0) != 0;
  const auto webViewKind = static_cast<FrameWebView>(state.range(1));
  IdleServices services(webViewKind);
  VirtualClock clock;
  Runtime runtime(clock, services.log);
  Scene scene(services.platform);
  const bool pumpGtk = webViewKind != FrameWebView::None;
  runtime.On(FrameStep::Completions, [&] { services.platform.webView.DeliverCompletions(); });
  std::unique_ptr<EmbeddedWebView> page;
  if (pumpGtk) GtkHost::AllowOnDemand(services.log);
  if (pumpGtk && GtkHost::Get() != nullptr && webViewKind == FrameWebView::DesktopHiddenPage) {
    page = services.desktopWebView.Create();
    page->Init({});
    page->SetMargins(0, 98, 0, 0);
    page->SetVisibility(true);
    page->Load("about:blank");
    for (int i = 0; i < 60; ++i) {
      GtkHost::Pump();
      runtime.RunFrame();
    }
    page->SetVisibility(false);
  }
  runtime.On(FrameStep::Update, [&] { scene.UpdateComponents(); });
  runtime.On(FrameStep::Destroy, [&] { scene.FreeDestroyed(); });

  // Four screens of 250 views: depths 8, 6, 5 and 6.
  const int branching[] = {2, 3, 4, 3};
  int maxDepth = 0;
  for (int s = 0; s < 4; ++s) {
    maxDepth =
        std::max(maxDepth, BuildScreen(scene, "Screen" + std::to_string(s), 250, branching[s]));
  }
  scene.Start();
  if (onlyOneScreenActive) {
    for (std::size_t s = 1; s < scene.Screens().size(); ++s) scene.Screens()[s]->SetActive(false);
  }
  for (int i = 0; i < 50; ++i) {
    runtime.Spawn(WaitFarAway());
    runtime.Spawn(WaitForever());
  }
  // A few frames first, so every Start has run and the frame is in its steady state.
  for (int i = 0; i < 3; ++i) {
    clock.Advance(1.0 / 30);
    runtime.RunFrame();
  }
  std::size_t components = 0;
  for (View* root : scene.Roots()) {
    std::vector<Component*> all;
    root->GetComponentsInChildren(all, true);
    components += all.size();
  }
  if (runtime.scheduler().Pending() != 100) state.SkipWithError("the waits did not suspend");

  for (auto _ : state) {
    clock.Advance(1.0 / 30);
    if (pumpGtk) GtkHost::Pump();
    runtime.RunFrame();
  }
  state.counters["gtk"] = GtkHost::Loaded() ? 1 : 0;
  state.counters["hiddenPage"] = page ? 1 : 0;
  state.counters["views"] = 1000;
  state.counters["components"] = static_cast<double>(components);
  state.counters["waits"] = static_cast<double>(runtime.scheduler().Pending());
  state.counters["depth"] = maxDepth;
}
BENCHMARK(BM_IdleFrame)
    ->ArgNames({"oneScreenActive", "webView"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
