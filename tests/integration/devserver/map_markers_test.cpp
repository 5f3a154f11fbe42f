/*
 * Takes the machines of region 5 and the near list around a fixed point from the development
 * backend, then shows each list in turn on the map of a client whose HTTP layer is a fake. The
 * client sees those lists only through the store and the handler that OpenMap installs, so its own
 * requests are not answered by the backend. OpenMap runs once per case and leaves `client`, `map`
 * and `quellan` for the test body, which measures the distance between the drawn markers and
 * compares their draw order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "devserver_fixture.hpp"
#include "machines/marker_group.hpp"
#include "machines/ui_bubble_popup_quellan.hpp"
#include "platform/ui/map_view.hpp"
#include "shell/app_manager.hpp"
#include "shell/screens.hpp"
#include "tests/fakes/client_harness.hpp"

namespace rorizar::devserver_test {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;

// The same point serves the near query sent to the service and the location fix given to the
// client, so the near list is centred on where the client believes it stands.
constexpr double kPermLatitude = 58.0105;
constexpr double kPermLongitude = 56.2502;

// The machines of the development backend's seed, as a customer of Perm gets them, drawn on the
// client's map at the zoom it opens with.
class MapMarkersTest : public DevServerTest {
 protected:
  // Opens the map of a client whose service answers with `list` (the city list from the store,
  // or the near list when there is a fix).
  void OpenMap(const Vodomats& city, const std::optional<Vodomats>& near) {
    ClientHarness::Options options;
    // The scene is held back so that the handler, the store and the fix are all in place before
    // Start() runs.
    options.start = false;
    client = std::make_unique<ClientHarness>(std::move(options));
    const std::string all = ToJson(city);
    // An empty string stands for "no near list"; the handler then answers a near request with
    // "{}".
    const std::string nearJson = near ? ToJson(*near) : std::string();
    client->fakes.http.SetHandler([all, nearJson](const HttpRequest& request) {
      const std::string service = "http://127.0.0.1:8080/api/v1/vodomats";
      // The comparison is exact, so a near address with its query falls through to the prefix test
      // below. Both JSON texts are captured by value, because the handler outlives this function.
      if (request.url == service) return FakeHttp::Ok(all);
      if (request.url.rfind(service + "/near", 0) == 0 && !nearJson.empty()) {
        return FakeHttp::Ok(nearJson);
      }
      return FakeHttp::Ok("{}");
    });
    // The region's tid is 5, the same one the test filters the machines by.
    client->fakes.store.SetString(
        "userInfo", R"({"access_token":"token-1","user":{"region":{"tid":5,"name":"Пермь"}}})");
    // The store holds the same text the service answers with, so the map shows one set of machines
    // whichever source it is drawn from.
    client->fakes.store.SetString("allVodomats", all);
    if (near) {
      client->fakes.location.SetFix(static_cast<float>(kPermLatitude),
                                    static_cast<float>(kPermLongitude));
    }
    client->scene->Start();
    client->RunFor(1);
    client->Get<AppManager>("AppManager")->SwitchScreen(Screen::Addresses);
    client->RunFor(11);
    client->Tap("AddressesScreen/Tabs/MapTab");
    client->Frames(2);
    map = client->Get<MapView>("AddressesScreen/Map/MapView");
    quellan = client->Get<UIBubblePopupQuellan>("AddressesScreen/Map");
  }

  // Owns the scene that the two pointers below lead into. Each OpenMap replaces it, so pointers
  // taken from an earlier call must not be used after the next one.
  std::unique_ptr<ClientHarness> client;
  MapView* map = nullptr;
  UIBubblePopupQuellan* quellan = nullptr;
};

TEST_F(MapMarkersTest, AtTheOpeningZoomNoMarkerReachesAnotherAndTheOwnDotIsOnTop) {
  const std::string token = SignIn();
  Vodomats perm;
  for (const Rorizar& m : AllMachines(token)) {
    if (m.region && m.region->tid == 5) perm.vodomats.push_back(m);
  }
  // A floor on the input: with only a few machines the overlap check below could pass without
  // testing anything.
  ASSERT_GE(perm.vodomats.size(), 100u);
  const auto reply = Http().Get("/api/v1/vodomats/near/?lat=" + std::to_string(kPermLatitude) +
                                    "&lng=" + std::to_string(kPermLongitude),
                                {"token: " + token});
  ASSERT_EQ(reply.status, 200);
  const Vodomats near = FromJson<Vodomats>(reply.body);
  ASSERT_GE(near.vodomats.size(), 20u);

  struct Case {
    const char* name;
    std::optional<Vodomats> near;
  };
  const std::vector<Case> cases = {{"the city list", std::nullopt}, {"the near list", near}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenMap(perm, c.near);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(quellan, nullptr);
    const int zoom = map->zoom();
    // The opening zoom has to bring groups into play, or only single machines would be compared.
    ASSERT_FALSE(quellan->groups.empty());

    // What the opening zoom shows: machines and groups, each within a disc as wide as its
    // image's longer side, around the middle of its image.
    struct Drawn {
      Vec2 middle;
      float radius;
      bool group;
    };
    std::vector<Drawn> drawn;
    const auto own = map->location().marker();
    std::size_t groupsShown = 0;
    for (const auto& m : map->markers().items()) {
      // The customer's own dot may lie over a machine, so it is left out of the distances; so are
      // markers that are disabled or hidden at this zoom.
      if (m == own || !m->enabled() || !m->ShownAtZoom(zoom)) continue;
      const GeoPosition at = m->positionDouble();
      const Rect image = m->ImageRect(map->GeoToScreen(at.longitude, at.latitude));
      // A space in the "data" text tells a group from a machine: "12 15" counts as a group, "12"
      // as a machine.
      const bool group =
          m->GetText("data") != nullptr && m->GetText("data")->find(' ') != std::string::npos;
      groupsShown += group ? 1 : 0;
      // An image 40 wide and 60 high at (100, 200) gets its middle at (120, 230) and a radius of
      // 30.
      drawn.push_back(Drawn{Vec2{image.x + image.width / 2, image.y + image.height / 2},
                            std::max(image.width, image.height) / 2, group});
    }
    ASSERT_GT(groupsShown, 0u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      // Starting at i + 1 compares each pair once and never a marker with itself.
      for (std::size_t j = i + 1; j < drawn.size(); ++j) {
        const float dx = drawn[i].middle.x - drawn[j].middle.x;
        const float dy = drawn[i].middle.y - drawn[j].middle.y;
        // Discs may touch but not overlap: with dx 30 and dy 40 the middles are 50 apart, which
        // just passes for radii of 30 and 20.
        EXPECT_GE(std::sqrt(dx * dx + dy * dy), drawn[i].radius + drawn[j].radius)
            << (drawn[i].group ? "group" : "machine") << " " << i << " and "
            << (drawn[j].group ? "group" : "machine") << " " << j << " at zoom " << zoom;
      }
    }
    ASSERT_NE(own, nullptr);
    for (const auto& m : map->markers().items()) {
      // The comparison is strict, since with an equal draw order nothing here would tell which
      // marker ends up on top.
      if (m != own) {
        EXPECT_LT(m->drawOrder(), own->drawOrder());
      }
    }
  }
}

}  // namespace
}  // namespace rorizar::devserver_test
