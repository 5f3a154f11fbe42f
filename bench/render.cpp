// What drawing costs the desktop client: a full redraw of each screen of the real layout at
// 780 × 1688 pixels (twice the layout size), a frame in which nothing changed (the common case,
// 30 times a second), and a cold start of the headless client to its first drawn frame.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/fake_background_work.hpp"
#include "tests/fakes/fake_gallery.hpp"
#include "tests/fakes/fake_localisation.hpp"
#include "tests/fakes/fake_location.hpp"
#include "tests/fakes/fake_log.hpp"
#include "tests/fakes/fake_push.hpp"
#include "tests/fakes/fixed_wall_clock.hpp"
#include "tests/fakes/memory_store.hpp"

// Times the drawing of the real layout and the start of the built client. The in-process
// benchmarks share one Client: a scene loaded from the layout folder over fake services and a
// virtual clock, so time in it moves only when Frames runs. Each of them picks a screen with Show,
// draws it with a SceneRenderer of its own, and leaves that screen shown for whichever runs next.
// Registering them already needs the client, because the number of screens decides their
// arguments. The cold start leaves the shared client aside and spawns the program, handing this
// process's environment on to it.
extern char** environ;

namespace rorizar {
namespace {

// Gives fixed answers about the host, so that results do not hang on the machine's display or on
// saved files: the size is 780 by 1688, a read finds nothing and a write reports failure. The
// read-only folder is the layout in the source tree.
class QuietAppServices final : public AppServices {
 public:
  void Quit() override {}
  bool QuitRequested() const override { return false; }
  bool OpenURL(const std::string&) override { return true; }
  void SetFullScreen(bool) override {}
  void SetTargetFrameRate(int) override {}
  int ScreenWidth() const override { return 780; }
  int ScreenHeight() const override { return 1688; }
  std::string ReadOnlyFolder() const override {
    return std::string(RORIZAR_SOURCE_DIR) + "/layout";
  }
  std::string WritableFolder() const override { return "/tmp"; }
  std::optional<std::string> ReadFile(const std::string&) const override { return std::nullopt; }
  bool WriteFile(const std::string&, const std::string&) override { return false; }
  bool CaptureScreenshot(const std::string&) override { return false; }
};

// Requests to the service are taken and never answered: the screens show their waiting state,
// and no no-network view covers them. Picture requests get a photo-like picture, so that screens
// with pictures draw them.
class PictureHttp final : public Http {
 public:
  HttpRequestHandle Send(HttpRequest request, HttpCompletion done) override {
    // Only the completion is kept, not the URL, since every picture request gets the same image.
    // For other requests `done` is dropped here without being called.
    if (request.decodePicture) pending_.push_back(std::move(done));
    return {};
  }
  void DeliverCompletions() override {
    // The queue is emptied before any completion runs, so a completion that sends another picture
    // request adds to a fresh queue, answered at the next delivery, and does not disturb this
    // loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& done : pending) {
      HttpResponse r;
      r.result = HttpResult::Success;
      r.status = 200;
      r.picture = Photo();
      std::move(done)(std::move(r));
    }
  }
  bool Busy() const override { return false; }

 private:
  // Red rises with x, green with y, and the blue byte is a fine xor pattern, so neighbouring
  // pixels differ and the image is no flat fill. Each call builds a new 600 by 400 picture.
  static std::shared_ptr<const Picture> Photo() {
    auto p = std::make_shared<Picture>(600, 400);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 600; ++x) {
        const auto r = static_cast<std::uint32_t>(x * 255 / 600);
        const auto g = static_cast<std::uint32_t>(y * 255 / 400);
        // At x = 300, y = 200, red and green are both 127 and blue is (300 ^ 200) & 0xFF = 228,
        // which gives 0xFF7F7FE4. Dividing by the full width and height keeps red and green at 254
        // or less, so neither spills into the next byte.
        p->SetPixel(x, y, 0xFF000000u | (r << 16) | (g << 8) | ((x ^ y) & 0xFF));
      }
    }
    return p;
  }
  std::vector<HttpCompletion> pending_;
};

class NoWebView final : public WebView {
 public:
  std::unique_ptr<EmbeddedWebView> Create() override { return nullptr; }
};

struct Client {
  fakes::FakeLog log;
  PictureHttp http;
  fakes::MemoryStore store;
  DesktopPictures pictures;
  fakes::FakeLocation location;
  fakes::FakePermissions permissions;
  NoWebView webView;
  fakes::FakeGallery gallery;
  fakes::FakePush push;
  fakes::FakeLocalisation localisation{"Russian"};
  QuietAppServices app;
  fakes::FixedWallClock wallClock;
  fakes::FakeBackgroundWork background;
  // Built from the services above, so it has to stay declared below them; the runtime and scene
  // follow for the same reason. Members are destroyed in reverse, so the scene goes first, while
  // its platform still exists.
  Platform platform{log,     http, store,        pictures, location,  permissions, webView,
                    gallery, push, localisation, app,      wallClock, background};
  VirtualClock clock;
  Runtime runtime{clock, log};
  Scene scene{platform};

  Client() {
    LoadLayout(scene, ClientComponents(),
               LayoutFolder(std::string(RORIZAR_SOURCE_DIR) + "/layout"));
    WireFrameSteps(runtime, scene, platform);
    scene.Start();
    // Three frames, a tenth of a second of virtual time, run before any benchmark touches the
    // scene.
    Frames(3);
  }
  ~Client() {
    // Runs before any member is destroyed, so whatever the views do on being switched off still
    // finds the scene, runtime and services alive.
    for (View* root : scene.Roots()) root->SetActive(false);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves first, so each frame sees a thirtieth of a second gone by. Nothing sleeps:
      // the frames run as fast as the machine allows.
      clock.Advance(1.0 / 30);
      runtime.RunFrame();
    }
  }

  // Shows screen `index` alone, as switching to it would, and lets it settle.
  View& Show(std::size_t index) {
    const auto& screens = scene.Screens();
    for (std::size_t i = 0; i < screens.size(); ++i) {
      // The canvas is switched along with the view, and a screen without a Canvas component is
      // simply passed over. `index` must be below the number of screens, as it is used unchecked
      // for the return value.
      screens[i]->SetActive(i == index);
      if (auto* canvas = screens[i]->GetComponent<Canvas>()) canvas->enabled = i == index;
    }
    Frames(5);
    return *screens[index];
  }
};

Client& SharedClient() {
  // Built on first use and kept to the end of the process. That first use comes from ScreenArgs
  // during static initialisation, before main, so the layout is loaded even when only the cold
  // start is selected.
  static Client client;
  return client;
}

void ScreenArgs(benchmark::internal::Benchmark* b) {
  // Adds one run per screen, with the screen's index as its argument; the benchmarks read it back
  // through state.range(0).
  for (std::size_t i = 0; i < SharedClient().scene.Screens().size(); ++i) {
    b->Arg(static_cast<int>(i));
  }
}

void BM_FullRedraw(benchmark::State& state) {
  Client& client = SharedClient();
  View& screen = client.Show(static_cast<std::size_t>(state.range(0)));
  SceneRenderer renderer(2);
  // This first drawing stays outside the timed loop, so the work a fresh renderer does only once
  // is left to BM_FirstDraw.
  renderer.Render(client.scene);
  for (auto _ : state) {
    // Without this the scene would be unchanged since the last drawing and Render would have
    // nothing to draw, which is the case BM_UnchangedFrame times.
    renderer.Invalidate();
    renderer.Render(client.scene);
  }
  state.SetLabel(screen.name());
  state.counters["steps"] = static_cast<double>(renderer.LastDisplayList().size());
}
BENCHMARK(BM_FullRedraw)->Apply(ScreenArgs)->Unit(benchmark::kMillisecond);

// The specials screen as a customer sees it: banners and articles with their pictures.
void BM_FullRedrawSpecials(benchmark::State& state) {
  Client& client = SharedClient();
  AppManager* manager = SceneInstance<AppManager>();
  std::size_t index = 0;
  const auto& screens = client.scene.Screens();
  while (index < screens.size() && screens[index]->name() != "SpecialsScreen") ++index;
  // The search stops at the number of screens when no name matches, so this check must come before
  // `index` is used.
  if (manager == nullptr || index == screens.size()) {
    state.SkipWithError("no manager or no specials screen in the layout");
    return;
  }
  // The library may call this function several times while it settles on an iteration count.
  // Starting from empty promotions keeps the list at six articles and three banners each time.
  manager->State().stocks = Stocks{};
  for (int i = 0; i < 6; ++i) {
    Articles a;
    a.title = "Бонусы за каждый литр, выпуск " + std::to_string(i + 1);
    a.body = "Оплачивайте воду банковской картой в приложении и получайте 5% от суммы бонусами.";
    // Nothing is fetched from these addresses: PictureHttp answers picture requests itself.
    a.imgUrl = "http://127.0.0.1:9/article" + std::to_string(i) + ".jpg";
    manager->State().stocks.articles.push_back(a);
  }
  for (int i = 0; i < 3; ++i) {
    Banner b;
    b.imgUrl = "http://127.0.0.1:9/banner" + std::to_string(i) + ".jpg";
    b.bannerUrl = "https://example.org/";
    manager->State().stocks.banners.push_back(b);
  }
  // The screen builds its rows when it is switched to; one left shown by an earlier benchmark is
  // switched away first, so that it builds them from these promotions.
  screens[index]->SetActive(false);
  View& screen = client.Show(index);
  // With the five frames in Show this makes fifteen, half a second of virtual time, for the rows
  // to be built and their pictures to arrive before the first drawing.
  client.Frames(10);
  SceneRenderer renderer(2);
  renderer.Render(client.scene);
  for (auto _ : state) {
    renderer.Invalidate();
    renderer.Render(client.scene);
  }
  int pictures = 0;
  // The comparison adds 1 for each picture step. The counter shows in the results whether pictures
  // really were drawn; a drop to 0 would mean the benchmark times a different screen.
  for (const DrawOp& op : renderer.LastDisplayList()) pictures += op.kind == DrawOp::Kind::Picture;
  state.SetLabel(screen.name() + " with pictures");
  state.counters["steps"] = static_cast<double>(renderer.LastDisplayList().size());
  state.counters["pictures"] = pictures;
  // The client is shared, so the promotions are taken out again for the benchmarks that follow.
  manager->State().stocks = Stocks{};
}
BENCHMARK(BM_FullRedrawSpecials)->Unit(benchmark::kMillisecond);

// The first drawing of a screen by a fresh renderer: every text laid out, every picture made.
void BM_FirstDraw(benchmark::State& state) {
  Client& client = SharedClient();
  View& screen = client.Show(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Made anew in each iteration so that nothing is carried over from the last one; its
    // construction and destruction are therefore part of the time.
    SceneRenderer renderer(2);
    renderer.Render(client.scene);
    benchmark::DoNotOptimize(renderer.PixelAt(0, 0));
  }
  state.SetLabel(screen.name());
}
BENCHMARK(BM_FirstDraw)->Apply(ScreenArgs)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrame(benchmark::State& state) {
  Client& client = SharedClient();
  View& screen = client.Show(static_cast<std::size_t>(state.range(0)));
  SceneRenderer renderer(2);
  renderer.Render(client.scene);
  for (auto _ : state) {
    // Render returns whether it drew. No frame runs between the calls, so the scene cannot have
    // moved on, and a true result marks the run as an error rather than passing off a redraw as an
    // idle frame.
    if (renderer.Render(client.scene)) state.SkipWithError("an unchanged frame was drawn");
  }
  state.SetLabel(screen.name());
}
BENCHMARK(BM_UnchangedFrame)->Apply(ScreenArgs)->Unit(benchmark::kMicrosecond);

// From starting the process to its end after one frame, which is an upper bound of the time to
// the first drawn frame: it also pays for the orderly shutdown.
void BM_ColdStartHeadless(benchmark::State& state) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Goes two levels up from this executable: build/bench/render leads to build/src/rorizar.
  const std::string client = (self.parent_path().parent_path() / "src" / "rorizar").string();
  if (!std::filesystem::exists(client)) {
    state.SkipWithError("the client is not built next to the benchmarks");
    return;
  }
  // The process id keeps two benchmark processes running at once out of each other's data folder.
  const std::string data = "/tmp/rorizar-bench-start-" + std::to_string(getpid());
  std::vector<std::string> args = {
      client,      "--headless", "--fast",
      "--seconds", "0.01",       "--data-dir",
      data,        "--layout",   std::string(RORIZAR_SOURCE_DIR) + "/layout"};
  std::vector<char*> argv;
  // These pointers reach into the strings of `args`, which must not be changed or resized until
  // the last spawn. The closing null marks the end of the list for posix_spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Standard output and error go to /dev/null in the child only; the benchmark's own report still
  // prints.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, so any nonzero value is a failure and there is
    // no child to wait for.
    if (posix_spawn(&pid, client.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the client");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    // A child killed by a signal or ending with a nonzero status stops the benchmark, so that a
    // quick crash is not counted as a quick start.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the client did not end normally");
      break;
    }
    // UseManualTime makes this the reported time, so it must be set in each iteration that
    // completes.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  posix_spawn_file_actions_destroy(&quiet);
  std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_ColdStartHeadless)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
