// A home refresh at network scale, frame by frame: a signed-in client starts on the home screen,
// the service answers the all-machines request with a list of N machines (100,000 by default,
// about 23 MB), and the client decodes it, keeps it and writes it to its real encrypted store, in
// a folder of its own, with the real log writing to a file there. Once the list is on disk the
// customer opens the addresses screen, which lists the machines of the customer's city (one of ten)
// while it looks for a position. Every frame's duration is recorded from the first frame until
// that list is shown and a second more has passed; what a customer would see as a stall is the
// longest frame.
//
//   bench_big_refresh [--machines=N] [--runs=R] [--frames=FILE]
//
// Each run is a fresh client in a fresh folder, in this one process. Prints, per run, the frame
// durations' distribution and, at the end, min / median / max over the runs of the longest frame,
// and the peak resident memory of the first run (VmHWM: the client with the list loaded and
// stored, plus what was resident before it started, mostly the benchmark's own copy of the reply
// and the program itself).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/client_components.hpp"
#include "app/frame_steps.hpp"
#include "app/layout_loader.hpp"
#include "backend/json.hpp"
#include "bench/gen_vodomats.hpp"
#include "platform/desktop/desktop_log.hpp"
#include "platform/desktop/encrypted_store.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene.hpp"
#include "platform/worker_thread.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/fake_platform.hpp"

namespace rorizar::bench {
namespace {

const std::string kService = "http://127.0.0.1:8080";

struct Options {
  std::size_t machines = 100'000;
  int runs = 5;
  std::string framesFile;
};

struct Run {
  std::vector<double> frameMs;
  double longestMs = 0;
  // The first frame lays the home screen out before any reply: the browser's figure starts after
  // it.
  double longestAfterFirstMs = 0;
  long peakKiB = 0;
  long startKiB = 0;  // resident before the client starts: the benchmark's own copy of the reply
  bool stored = false;
  bool listed = false;
};

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

Run RefreshOnce(const std::string& machinesReply, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  fakes::FixedWallClock wallClock;
  DesktopLog log((folder / "rorizar.log").string(), wallClock, -1);
  fakes::FakePictures pictures;
  fakes::FakeHttp http{&pictures};
  fakes::FakeLocation location;
  fakes::FakePermissions permissions;
  fakes::FakeWebView webView;
  fakes::FakeGallery gallery;
  fakes::FakePush push;
  fakes::FakeLocalisation localisation;
  fakes::FakeAppServices app(RORIZAR_SOURCE_DIR "/layout", folder.string());
  // The client's own worker: decoding and writing out the list off the frame is what is measured.
  WorkerThread background(log);
  Run run;
  run.startKiB = StatusKiB("VmRSS:");
  {
    EncryptedStore store(folder, log);
    store.SetString("userInfo", R"({"access_token":"bench-token","user":{"phone":"79001112233",)"
                                R"("region":{"tid":5,"name":"Пермь"}}})");
    store.Flush();
    Platform platform{log,     http, store,        pictures, location,  permissions, webView,
                      gallery, push, localisation, app,      wallClock, background};
    http.SetHandler([&machinesReply](const HttpRequest& request) {
      const std::string_view url = request.url;
      if (url.ends_with("/api/v1/vodomats")) return fakes::FakeHttp::Ok(machinesReply);
      if (url.ends_with("/api/v1/user")) {
        return fakes::FakeHttp::Ok(R"({"user":{"pointsCount":12.5}})");
      }
      if (url.ends_with("/api/v1/stocks"))
        return fakes::FakeHttp::Ok(R"({"articles":[],"banners":[]})");
      return fakes::FakeHttp::Ok("{}");
    });

    VirtualClock clock;
    Runtime runtime{clock, log};
    auto scene = std::make_unique<Scene>(platform);
    LoadLayout(*scene, ClientComponents(), LayoutFolder(RORIZAR_SOURCE_DIR "/layout"),
               LayoutOptions{{{"servAddress", kService}}});
    WireFrameSteps(runtime, *scene, platform);
    scene->Start();

    using Clock = std::chrono::steady_clock;
    int afterStored = -1;
    int afterListed = -1;
    AppManager* manager = nullptr;
    for (int frame = 0; frame < 3000; ++frame) {
      const auto start = Clock::now();
      clock.Advance(1.0 / 30.0);
      runtime.RunFrame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      run.frameMs.push_back(ms);
      // Paced as the client paces its frames, so that work off the UI thread gets the time it
      // would get between them.
      std::this_thread::sleep_until(start + std::chrono::microseconds(33'333));
      if (afterStored < 0 && store.GetString("allVodomats")) {
        afterStored = 0;
        const std::vector<AppManager*> managers = scene->FindAll<AppManager>();
        if (!managers.empty()) {
          manager = managers.front();
          manager->SwitchScreen(Screen::Addresses);
        }
      }
      if (afterListed < 0 && manager != nullptr && !manager->State().currentVodomats.empty()) {
        afterListed = 0;
      }
      if (afterListed >= 0 && ++afterListed > 30) break;
    }
    run.stored = afterStored >= 0;
    run.listed = afterListed >= 0;
    scene.reset();
    // Closing the store waits for its writer: the list is then on disk.
  }
  run.longestMs = *std::max_element(run.frameMs.begin(), run.frameMs.end());
  if (run.frameMs.size() > 1) {
    run.longestAfterFirstMs = *std::max_element(run.frameMs.begin() + 1, run.frameMs.end());
  }
  run.peakKiB = StatusKiB("VmHWM:");
  fakes::FakeLog readLog;
  EncryptedStore reopened(folder, readLog);
  const std::optional<std::string> stored = reopened.GetString("allVodomats");
  run.stored = run.stored && stored &&
               FromJson<Vodomats>(*stored).vodomats.size() ==
                   FromJson<Vodomats>(machinesReply).vodomats.size();
  return run;
}

void Spread(const char* what, std::vector<double> values, const char* unit) {
  std::sort(values.begin(), values.end());
  std::printf("%s: %.1f / %.1f / %.1f %s (min / median / max over %zu runs)\n", what,
              values.front(), values[values.size() / 2], values.back(), unit, values.size());
}

int Main(const Options& options) {
  const std::string reply = ToJson(GenerateVodomats(options.machines));
  std::printf("%zu machines, a reply of %.1f MB; %d runs\n", options.machines,
              static_cast<double>(reply.size()) / 1e6, options.runs);
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("rorizar-big-refresh-" + std::to_string(::getpid()));
  std::vector<double> longest;
  std::vector<double> longestAfterFirst;
  std::vector<double> peaks;
  double firstStart = 0;
  std::ofstream frames;
  if (!options.framesFile.empty()) frames.open(options.framesFile);
  int failures = 0;
  for (int i = 0; i < options.runs; ++i) {
    const Run run = RefreshOnce(reply, root / std::to_string(i));
    std::filesystem::remove_all(root / std::to_string(i));
    if (!run.stored) {
      std::printf("run %d: the list did not reach the store\n", i + 1);
      ++failures;
      continue;
    }
    if (!run.listed) {
      std::printf("run %d: the addresses screen listed no machine\n", i + 1);
      ++failures;
      continue;
    }
    std::vector<double> sorted = run.frameMs;
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf(
        "run %d: %zu frames; p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, longest %.1f ms; the "
        "five longest:",
        i + 1, run.frameMs.size(), Percentile(run.frameMs, 0.5), Percentile(run.frameMs, 0.9),
        Percentile(run.frameMs, 0.99), run.longestMs);
    for (std::size_t k = 0; k < std::min<std::size_t>(5, sorted.size()); ++k) {
      std::printf(" %.1f", sorted[k]);
    }
    std::printf("; peak RSS %.1f MiB, of which %.1f MiB resident before the client started\n",
                static_cast<double>(run.peakKiB) / 1024.0,
                static_cast<double>(run.startKiB) / 1024.0);
    if (frames) {
      for (double ms : run.frameMs) frames << i + 1 << ' ' << ms << '\n';
    }
    if (peaks.empty()) firstStart = static_cast<double>(run.startKiB) / 1024.0;
    longest.push_back(run.longestMs);
    longestAfterFirst.push_back(run.longestAfterFirstMs);
    peaks.push_back(static_cast<double>(run.peakKiB) / 1024.0);
  }
  std::filesystem::remove_all(root);
  if (longest.empty()) return 1;
  Spread("longest frame", longest, "ms");
  Spread("longest frame after the first", longestAfterFirst, "ms");
  // The peak only grows within one process, and later runs start with what the first left
  // behind (buffers kept for the next large text), so the first run's is that of one refresh.
  std::printf("peak RSS of the first run: %.1f MiB, of which %.1f MiB was resident before\n",
              peaks.front(), firstStart);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace rorizar::bench

int main(int argc, char** argv) {
  rorizar::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&] { return std::string(arg.substr(arg.find('=') + 1)); };
    if (arg.starts_with("--machines=")) {
      options.machines = static_cast<std::size_t>(std::stoul(value()));
    } else if (arg.starts_with("--runs=")) {
      options.runs = std::max(1, std::stoi(value()));
    } else if (arg.starts_with("--frames=")) {
      options.framesFile = value();
    } else {
      std::fprintf(stderr, "usage: bench_big_refresh [--machines=N] [--runs=R] [--frames=FILE]\n");
      return 2;
    }
  }
  return rorizar::bench::Main(options);
}
