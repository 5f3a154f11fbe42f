// The request pipeline's own cost per request: building the attempt, sending it through the
// pipeline, classifying the reply, writing the request line and calling back. The transport
// answers in memory at once, so what is measured is the client's work alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/client_components.hpp"
#include "app/layout_loader.hpp"
#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/desktop/desktop_app_services.hpp"
#include "platform/desktop/desktop_gallery.hpp"
#include "platform/desktop/desktop_localisation.hpp"
#include "platform/desktop/desktop_location.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/desktop/desktop_push.hpp"
#include "platform/desktop/desktop_web_view.hpp"
#include "platform/desktop/system_wall_clock.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene_instance.hpp"
#include "platform/worker_thread.hpp"
#include "shell/app_manager.hpp"

namespace rorizar {
namespace {

// Times typed backend calls from the call to the decoded result, with no network and no frame
// loop. Each benchmark builds a Client, which loads the real layout into a scene, then takes the
// WebHandler from the current scene. A call leaves its completion waiting in InstantHttp, and the
// benchmark itself calls DeliverCompletions, which answers on the same thread, so the task has to
// be done right after. The log throws its lines away, but hands each to DoNotOptimize so that the
// work of writing it is still paid for.
class NullLog final : public Log {
 public:
  void Write(LogLevel, std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

// Keeps values in memory for the life of the client, so no disk access enters the timings. The map
// is keyed by std::string, so each lookup first copies the key.
class InMemoryStore final : public KeyValueStore {
 public:
  bool HasKey(std::string_view key) const override { return values_.count(std::string(key)) > 0; }
  std::optional<std::string> GetString(std::string_view key) const override {
    auto it = values_.find(std::string(key));
    // A missing key gives nullopt, which a caller can tell from a stored empty string.
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void SetString(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }
  void DeleteKey(std::string_view key) override {
    if (const auto it = values_.find(std::string(key)); it != values_.end()) values_.erase(it);
  }
  void DeleteAll() override { values_.clear(); }
  bool Flush() override { return true; }

 private:
  std::map<std::string, std::string> values_;
};

// Answers every request in the next completions step with one fixed reply.
class InstantHttp final : public Http {
 public:
  explicit InstantHttp(std::string reply) : reply_(std::move(reply)) {}
  HttpRequestHandle Send(HttpRequest request, HttpCompletion onComplete) override {
    // Keeps the compiler from dropping the work of building the URL, which nothing else here
    // reads.
    benchmark::DoNotOptimize(request.url.data());
    waiting_.push_back(std::move(onComplete));
    return {};
  }
  void DeliverCompletions() override {
    std::vector<HttpCompletion> ready;
    // Swapping first lets a completion send a new request while the loop runs: it lands in
    // `waiting_` and is answered by the next call.
    ready.swap(waiting_);
    for (auto& complete : ready) {
      HttpResponse response;
      response.result = HttpResult::Success;
      response.status = 200;
      // The reply is copied, since it has to serve every later request too; that copy is part of
      // the measured time.
      response.body = reply_;
      std::move(complete)(std::move(response));
    }
  }
  bool Busy() const override { return !waiting_.empty(); }

 private:
  std::string reply_;
  std::vector<HttpCompletion> waiting_;
};

// The real layout with a signed-in session, on in-memory services.
struct Client {
  // Members are initialised in the order they are declared, not as listed here: `folder` comes
  // first and `log` next, and `app` needs both.
  explicit Client(std::string reply)
      : folder(std::filesystem::temp_directory_path() / "rorizar-bench-pipeline"),
        http(std::move(reply)),
        app({std::string(RORIZAR_SOURCE_DIR) + "/layout", folder.string()}, log, 390, 844) {
    std::filesystem::create_directories(folder);
    // Made in the body, once the platform and all the services behind it exist.
    scene = std::make_unique<Scene>(platform);
    LoadLayout(*scene, ClientComponents(),
               LayoutFolder(std::string(RORIZAR_SOURCE_DIR) + "/layout"));
    scene->Start();
    // Set only after the layout is loaded and started, because the AppManager is looked up in that
    // scene.
    SceneInstance<AppManager>()->State().userInfo.access_token =
        "eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbg.c2lnbg";
  }
  // Takes the scene down while every service it was built on is still alive.
  ~Client() { scene.reset(); }

  std::filesystem::path folder;
  NullLog log;
  InstantHttp http;
  InMemoryStore store;
  DesktopPictures pictures;
  DesktopLocation location{std::nullopt};
  DesktopPermissions permissions{false};
  DesktopWebView webView{log};
  DesktopGallery gallery;
  DesktopPush push;
  DesktopLocalisation localisation{"Russian"};
  DesktopAppServices app;
  SystemWallClock wallClock;
  WorkerThread background{log};
  Platform platform{log,     http, store,        pictures, location,  permissions, webView,
                    gallery, push, localisation, app,      wallClock, background};
  VirtualClock clock;
  Runtime runtime{clock, log};
  // Null until the constructor body fills it. As the last member it would also be destroyed first,
  // so keep it below the platform and runtime.
  std::unique_ptr<Scene> scene;
};

// Adjacent literals join into one JSON object. It must hold a "user" object, or the benchmark
// would count no received replies.
const std::string kUserReply =
    R"({"access_token":"eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbg.c2lnbg","user":{"phone":"79001234567",)"
    R"("region":{"tid":5,"name":"Пермь"},"birthday":"01.02.1990","gender":"Женский",)"
    R"("fullname":"Анна Петрова","email":"anna@example.test","firstTime":false,)"
    R"("pointsCount":120.5,"code":0,"smsMailing":true,"emailMailing":false,"cards":[]}})";

void GetThroughThePipeline(benchmark::State& state) {
  // Built outside the loop, so loading the layout is not timed. It must come before the next line,
  // which reads Scene::Current().
  Client client(kUserReply);
  WebHandler& web = Scene::Current()->AppObject<WebHandler>();
  std::size_t received = 0;
  for (auto _ : state) {
    // The typed call decodes its reply too: that is part of what every request costs now.
    Task<UserInfo> task = web.GetUserData(UserInfo{});
    // One delivery has to finish the task, so the call must already have reached Send by the time
    // it returns. If the pipeline came to need a frame or a second request, the check below would
    // report it.
    client.http.DeliverCompletions();
    if (!task.Done() || task.Failed()) {
      state.SkipWithError("the request did not complete");
      break;
    }
    // Reads the decoded result, and DoNotOptimize after the loop uses the total, so the decoding
    // cannot be discarded as unused.
    received += task.Result().user ? 1 : 0;
  }
  benchmark::DoNotOptimize(received);
}
BENCHMARK(GetThroughThePipeline);

void JsonPostThroughThePipeline(benchmark::State& state) {
  Client client(
      R"({"order":{"id":41,"amount":52.5,"payStatus":"принята","waterStatus":"в очереди"}})");
  WebHandler& web = Scene::Current()->AppObject<WebHandler>();
  std::size_t received = 0;
  for (auto _ : state) {
    // Unlike the call above, this one carries a value to send, so turning the Water into a request
    // is timed along with decoding the order.
    Task<BuyResp> task = web.Buy(Water{5, 1234, true, "bind-9"});
    client.http.DeliverCompletions();
    if (!task.Done() || task.Failed()) {
      state.SkipWithError("the request did not complete");
      break;
    }
    // Result is read only after the check that the task is done and has not failed.
    received += task.Result().order ? 1 : 0;
  }
  benchmark::DoNotOptimize(received);
}
BENCHMARK(JsonPostThroughThePipeline);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
