// One second of an order's follow-up on the payment screen: the frame in which its one-second
// wait ends, the countdown text, and every fifth second the order request through the request
// pipeline with its reply read over the held order (delivered in the next second). The client is
// the real layout on the test fakes, answered in memory, so what is measured is the client's own
// work. Its peer is the same client's frame with nothing to follow: the difference is the tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "backend/web_handler.hpp"
#include "platform/ui/scene_instance.hpp"
#include "purchase/payment_screen.hpp"
#include "shell/app_manager.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar {
namespace {

const std::string kService = "http://127.0.0.1:8080";
const std::string kOrderReply =
    R"({"order":{"id":77,"amount":17.5,"payStatus":"Оплачен картой",)"
    R"("waterStatus":"Заявка принята","pointsCount":0,"created":"1600000000",)"
    R"("useBonus":false,"bonusCount":0,"volume":5}})";

// A signed-in customer with one card at a machine, 5 litres chosen; every order stays accepted,
// so each follow-up counts its whole two minutes down.
struct FollowingClient {
  FollowingClient() : client(Options()) {
    client.fakes.http.SetHandler([](const HttpRequest& request) {
      if (request.url.rfind(kService + "/api/v1/water/price", 0) == 0) {
        return fakes::FakeHttp::Ok("3.5");
      }
      return fakes::FakeHttp::Ok(kOrderReply);
    });
    client.Frames(1);
    AppManager& manager = *SceneInstance<AppManager>();
    manager.State().userInfo.access_token = "eyJhbGciOiJIUzI1NiJ9.c2Vzc2lvbg.c2lnbg";
    manager.State().userInfo.user->cards =
        std::vector<Card>{Card{"4242 **** **** 0001", "binding-1"}};
    Rorizar machine;
    machine.id = "1012";
    machine.externalNumber = 12;
    machine.region = Region{5, "Пермь"};
    machine.waterCost = 3.5f;
    manager.PaymentScreen(machine);
    client.Frames(3);
    screen = client.Get<PaymentScreen>("PaymentScreen");
    screen->SetWaterAmount(5);
  }

  static fakes::ClientHarness::Options Options() {
    fakes::ClientHarness::Options options;
    options.language = "Russian";
    return options;
  }

  // Buys and runs until the follow-up counts; what the fakes recorded so far is dropped, so a
  // long run does not grow them.
  void StartFollowUp() {
    client.fakes.http.ClearSent();
    client.fakes.log.Clear();
    screen->BuyWater();
    client.Frames(2);
  }

  void Second() {
    client.clock.Advance(1.0);
    client.runtime.RunFrame();
  }

  fakes::ClientHarness client;
  PaymentScreen* screen = nullptr;
};

void FollowUpSecond(benchmark::State& state) {
  FollowingClient following;
  following.StartFollowUp();
  if (!following.screen->CheckoutRunning()) state.SkipWithError("the follow-up did not start");
  std::int64_t followUps = 1;
  for (auto _ : state) {
    following.Second();
    if (!following.screen->CheckoutRunning()) {
      state.PauseTiming();
      following.StartFollowUp();
      ++followUps;
      state.ResumeTiming();
    }
  }
  state.counters["followUps"] = static_cast<double>(followUps);
}
BENCHMARK(FollowUpSecond);

void SecondWithNothingToFollow(benchmark::State& state) {
  FollowingClient idle;
  for (auto _ : state) idle.Second();
}
BENCHMARK(SecondWithNothingToFollow);

// The order request alone: sent through the pipeline, answered, and read over the held order, in
// a frame that advances no time.
void OrderRequestReadOverTheOrder(benchmark::State& state) {
  FollowingClient following;
  WebHandler& web = Scene::Current()->AppObject<WebHandler>();
  BuyResp held = FromJson<BuyResp>(kOrderReply);
  std::int64_t sent = 0;
  for (auto _ : state) {
    Task<BuyResp> polled = web.GetOrder(77, held);
    // The frame delivers the reply and sweeps the finished request.
    following.client.runtime.RunFrame();
    if (polled.Done() && !polled.Failed()) held = polled.Result();
    if (++sent % 4096 == 0) {
      state.PauseTiming();
      following.client.fakes.http.ClearSent();
      following.client.fakes.log.Clear();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(held);
}
BENCHMARK(OrderRequestReadOverTheOrder);

}  // namespace
}  // namespace rorizar

BENCHMARK_MAIN();
