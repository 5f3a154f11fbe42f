// The accessibility mirror's cost per drawn frame, on the payment screen of the real layout on
// the test fakes (about twenty nodes, the bottom bar among them): an update when nothing changed,
// which is every frame of a still screen, and one after a typed litre count. Its peer is the
// frame's display list of the same scene, the drawing work every frame does anyway.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ui/accessibility_mirror.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/scene_instance.hpp"
#include "platform/ui/text_input.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar {
namespace {

struct PaymentScene {
  PaymentScene() : client(Options()) {
    client.fakes.http.SetHandler([](const HttpRequest&) { return fakes::FakeHttp::Ok("3.5"); });
    client.Frames(1);
    AppManager& manager = *SceneInstance<AppManager>();
    manager.State().userInfo.access_token = "eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbg.c2lnbg";
    Rorizar machine;
    machine.id = "1012";
    machine.externalNumber = 12;
    machine.waterCost = 3.5f;
    manager.PaymentScreen(machine);
    client.Frames(3);
  }
  static fakes::ClientHarness::Options Options() {
    fakes::ClientHarness::Options options;
    options.language = "Russian";
    return options;
  }
  fakes::ClientHarness client;
};

void BM_MirrorUpdateNothingChanged(benchmark::State& state) {
  PaymentScene scene;
  AccessibilityMirror mirror;
  mirror.Update(*scene.client.scene, nullptr);
  for (auto _ : state) {
    const MirrorChanges& changes = mirror.Update(*scene.client.scene, nullptr);
    benchmark::DoNotOptimize(changes.version);
  }
  state.counters["nodes"] = static_cast<double>(mirror.Nodes().size());
}
BENCHMARK(BM_MirrorUpdateNothingChanged);

void BM_MirrorUpdateAfterATypedValue(benchmark::State& state) {
  PaymentScene scene;
  AccessibilityMirror mirror;
  TextInput* litres = scene.client.Get<TextInput>("PaymentScreen/Litres/Input");
  mirror.Update(*scene.client.scene, nullptr);
  int n = 0;
  for (auto _ : state) {
    litres->SetTextWithoutNotify(std::to_string(n++ % 2 == 0 ? 5 : 10));
    const MirrorChanges& changes = mirror.Update(*scene.client.scene, nullptr);
    benchmark::DoNotOptimize(changes.changed.size());
  }
}
BENCHMARK(BM_MirrorUpdateAfterATypedValue);

// The peer: what every frame builds to draw the same screen.
void BM_DisplayListOfTheSameScreen(benchmark::State& state) {
  PaymentScene scene;
  std::vector<DrawOp> ops;
  for (auto _ : state) {
    BuildDisplayList(*scene.client.scene, UiState{}, 2, ops);
    benchmark::DoNotOptimize(ops.data());
  }
  state.counters["ops"] = static_cast<double>(ops.size());
}
BENCHMARK(BM_DisplayListOfTheSameScreen);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
