// The peak memory of the client's process while promotion pictures arrive: the real layout, the
// real HTTP stack (libcurl), the real codecs and the renderer drawing every frame at the headless
// size, against a loopback server that answers the promotions and their pictures. Every other
// service is the tests' fake. Two cases, each in a process of its own so that its peak is its
// own: sixty promotions whose pictures are flat 4096 x 4096 PNGs (about 50 KB each, 64 MiB each
// decoded whole), and one promotion whose picture is a progressive 8192 x 8192 JPEG.
//
// Reported per case: the resident size just before the specials screen opens (baseline), the
// peak resident size of the process by the end (VmHWM), their difference, and how many picture
// downloads were served. The bound the client keeps: peak below baseline + 200 MB.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "backend/web_handler.hpp"
#include "platform/desktop/curl_http.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/desktop/scene_renderer.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene_instance.hpp"
#include "platform/worker_thread.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar {
namespace {

// kB from /proc/self/status.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

struct Promotions {
  std::vector<std::string> pictures;  // one file per promotion
  std::string type;
};

Promotions FlatPngs(int count) {
  DesktopPictures codecs;
  // One file serves every address: the pictures are flat, and each address is downloaded and
  // decoded on its own all the same.
  std::string png;
  {
    const Picture flat(4096, 4096, 0xff3a7bd5u);
    png = *codecs.EncodePng(flat);
  }
  return {std::vector<std::string>(static_cast<std::size_t>(count), png), "image/png"};
}

Promotions ProgressiveJpeg() {
  const int side = 8192;
  std::string file;
  {
    std::vector<unsigned char> rows(static_cast<std::size_t>(side) * side * 3, 0x80);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, rows.data(), side, side * 3, side, TJPF_RGB, &jpeg, &size, TJSAMP_444, 75,
                    TJFLAG_PROGRESSIVE) == 0) {
      file.assign(reinterpret_cast<char*>(jpeg), size);
    }
    tjFree(jpeg);
    tjDestroy(tj);
  }
  return {{file}, "image/jpeg"};
}

std::string StocksJson(const std::string& base, std::size_t count) {
  // Half articles, half banners, each with its own address.
  std::string articles;
  std::string banners;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string url = base + "/p/" + std::to_string(i);
    if (i % 2 == 0) {
      if (!articles.empty()) articles += ",";
      articles +=
          R"({"title":"Акция )" + std::to_string(i) + R"(","body":"Вода","imgUrl":")" + url + "\"}";
    } else {
      if (!banners.empty()) banners += ",";
      banners += R"({"imgUrl":")" + url + R"(","bannerUrl":"https://example.test/"})";
    }
  }
  return R"({"articles":[)" + articles + R"(],"banners":[)" + banners + "]}";
}

struct Figures {
  long baselineKb = 0;
  long peakKb = 0;
  long finalKb = 0;
  long pictures = 0;  // held by the cache at the end
};

// The client side, in the child process: runs until every picture has arrived or failed.
Figures RunClient(int port) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  fakes::FakePlatform fakes(std::string(RORIZAR_SOURCE_DIR) + "/layout", "/tmp");
  fakes.app.SetScreenSize(780, 1688);
  DesktopPictures pictures;
  // Pictures are decoded in the completions step, one after another: on a busy machine the
  // transfers still running can sit unread long enough to trip the stall rule, and a picture
  // that fails would hide the memory it takes. The rule is widened here so that all arrive.
  CurlHttpOptions options;
  options.stallTimeoutSeconds = 600;
  CurlHttp http(pictures, options);
  WorkerThread background{fakes.log};
  Platform platform{fakes.log,          http,           fakes.store,
                    pictures,           fakes.location, fakes.permissions,
                    fakes.webView,      fakes.gallery,  fakes.push,
                    fakes.localisation, fakes.app,      fakes.wallClock,
                    background};
  VirtualClock clock;
  Runtime runtime{clock, fakes.log};
  SceneRenderer renderer(2);
  auto scene = std::make_unique<Scene>(platform);
  LoadLayout(*scene, ClientComponents(), LayoutFolder(std::string(RORIZAR_SOURCE_DIR) + "/layout"),
             LayoutOptions{{{"servAddress", base}}});
  WireFrameSteps(runtime, *scene, platform);
  scene->Start();
  const auto frame = [&] {
    clock.Advance(1.0 / 30);
    if (http.Busy()) http.WaitForActivity(1.0 / 30);
    background.WaitForWork(1.0 / 30);
    runtime.RunFrame();
    renderer.Render(*scene);
  };
  for (int i = 0; i < 30; ++i) frame();

  Figures figures;
  figures.baselineKb = StatusKb("VmRSS:");
  AppManager& manager = *SceneInstance<AppManager>();
  manager.State().userInfo.access_token = "bench";
  manager.SwitchScreen(Screen::Specials);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int quiet = 0;
  while (std::chrono::steady_clock::now() < end && quiet < 60) {
    frame();
    quiet = http.Busy() ? 0 : quiet + 1;
  }
  figures.peakKb = StatusKb("VmHWM:");
  figures.finalKb = StatusKb("VmRSS:");
  figures.pictures =
      static_cast<long>(Scene::Current()->AppObject<WebHandler>().cachedImages.Size());
  if (std::getenv("RORIZAR_BENCH_LOG") != nullptr) {
    for (const auto& [level, line] : fakes.log.Lines()) {
      if (level != LogLevel::Info) std::fprintf(stderr, "%s\n", line.substr(0, 300).c_str());
    }
  }
  scene.reset();
  return figures;
}

void PeakMemory(benchmark::State& state, Promotions (*make)()) {
  const Promotions promotions = make();
  Figures figures;
  std::atomic<long> served{0};
  for (auto _ : state) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    // The child is forked before the server's threads exist.
    const pid_t child = fork();
    if (child == 0) {
      int port = 0;
      if (read(toChild[0], &port, sizeof port) != sizeof port) _exit(3);
      const Figures f = RunClient(port);
      const bool written = write(fromChild[1], &f, sizeof f) == sizeof f;
      _exit(written ? 0 : 4);
    }
    httplib::Server server;
    const std::string stocksPath = "/api/v1/stocks";
    int port = 0;
    server.Get(stocksPath, [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          StocksJson("http://127.0.0.1:" + std::to_string(port), promotions.pictures.size()),
          "application/json");
    });
    server.Get(R"(/p/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
      ++served;
      const std::size_t i = std::stoul(req.matches[1]);
      res.set_content(promotions.pictures[i % promotions.pictures.size()], promotions.type);
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      res.status = 200;
      res.set_content("{}", "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    if (write(toChild[1], &port, sizeof port) != sizeof port) state.SkipWithError("no child");
    Figures f;
    const bool got = read(fromChild[0], &f, sizeof f) == sizeof f;
    int status = 0;
    waitpid(child, &status, 0);
    server.stop();
    serving.join();
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    if (!got) {
      state.SkipWithError("the client process gave no figures");
      return;
    }
    figures = f;
  }
  const double mb = 1.0 / 1024;
  state.counters["baseline_MB"] = static_cast<double>(figures.baselineKb) * mb;
  state.counters["peak_MB"] = static_cast<double>(figures.peakKb) * mb;
  state.counters["peak_over_baseline_MB"] =
      static_cast<double>(figures.peakKb - figures.baselineKb) * mb;
  state.counters["final_MB"] = static_cast<double>(figures.finalKb) * mb;
  state.counters["downloads"] =
      static_cast<double>(served.load()) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cached"] = static_cast<double>(figures.pictures);
  if (figures.peakKb - figures.baselineKb > 200 * 1024) {
    state.SkipWithError("peak resident size is more than 200 MB over the baseline");
  }
}

BENCHMARK_CAPTURE(PeakMemory, SixtyFlat4096Pngs, [] { return FlatPngs(60); })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(PeakMemory, OneProgressive8192Jpeg, &ProgressiveJpeg)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rorizar
BENCHMARK_MAIN();
