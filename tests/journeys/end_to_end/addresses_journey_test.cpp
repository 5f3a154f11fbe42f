// The addresses screen against the development backend: a customer with a location fix sees the
// machines near it in the service's order, searches them, opens the map (tiles, machine and group
// markers) and taps a machine's marker on to the payment screen; without a fix the next run lists
// the city's machines by number.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/json.hpp"
#include "machines/marker_grouping.hpp"
#include "platform/number_text.hpp"
#include "tests/fakes/child_process.hpp"
#include "tests/journeys/end_to_end/service_calls.hpp"
#include "tests/journeys/end_to_end/view_dump.hpp"

namespace rorizar {
namespace {

using journey::DevServer;
using journey::DumpedView;
using journey::ProgramResult;
using journey::ReadDump;
using journey::RunningProgram;
using journey::ServiceCalls;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kPhone = "79001234567";
// The backend's admin interface stays closed without a token; this journey does not use it.
const std::string kAdminToken = "addresses-journey-admin-token";
constexpr std::int32_t kPerm = 5;
const std::string kRow = "AddressesScreen/List/Rows/AddressRow";

// The shown rows of the addresses list, top first, as "Number" and "Distance" texts.
struct Row {
  std::string number;
  std::string distance;
};
std::vector<Row> ShownRows(const std::vector<DumpedView>& views) {
  struct Placed {
    double top;
    Row row;
  };
  std::vector<Placed> rows;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].path != kRow || !views[i].shown) continue;
    Placed p{views[i].rect[1] + views[i].rect[3], {}};
    for (std::size_t k = i + 1; k < views.size() && views[k].path.rfind(kRow + "/", 0) == 0; ++k) {
      if (views[k].path == kRow + "/Number") p.row.number = views[k].text.value_or("");
      if (views[k].path == kRow + "/Distance") p.row.distance = views[k].text.value_or("");
    }
    rows.push_back(p);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Placed& a, const Placed& b) { return a.top > b.top; });
  std::vector<Row> out;
  for (const Placed& p : rows) out.push_back(p.row);
  return out;
}

std::string RowText(const Rorizar& m) {
  return std::to_string(m.externalNumber) + ". " + m.address.value_or("");
}

// Colours in the map's part of a screenshot (390 × 572 layout units above the bottom bar, two
// pixels each), counted coarsely: a drawn street map has many, a plain background one.
std::size_t MapColours(const std::string& png) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  std::set<std::uint32_t> colours;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = height - 2 * 640; y < height - 2 * 80; y += 7) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < 2 * 390; x += 7) colours.insert(row[x] & 0xF0F0F0u);
    }
  }
  cairo_surface_destroy(surface);
  return colours.size();
}

class AddressesJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& binary : {kClient, kDevServer}) {
      if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
    }
    journey::DevServerOptions options;
    options.extraArgs = {"--admin-token", kAdminToken};
    server_ = std::make_unique<DevServer>(kDevServer, folder_.Path(), options);
    service_ = std::make_unique<ServiceCalls>(server_->Address(), kAdminToken);
  }

  ProgramResult Run(const std::string& name, const std::string& script,
                    const std::string& location) {
    const std::string path = folder_.Path() + "/" + name + ".script";
    std::ofstream(path) << script;
    RunningProgram client(
        {kClient, "--headless", "--fast", "--lang", "ru", "--location", location, "--data-dir",
         folder_.Path() + "/data", "--screenshots", folder_.Path() + "/shots", "--dumps",
         folder_.Path(), "--set", "servAddress=" + server_->Address(), "--script", path},
        folder_.Path());
    return client.Finish(120);
  }

  std::string Dumped(const std::string& name) const { return folder_.Path() + "/" + name; }
  std::string Shot(const std::string& name) const {
    return folder_.Path() + "/shots/" + name + ".png";
  }

  journey::TempFolder folder_;
  std::unique_ptr<DevServer> server_;
  std::unique_ptr<ServiceCalls> service_;
};

TEST_F(AddressesJourney, NearListSearchMapAndAMarkerToPaymentThenTheCityListWithoutAFix) {
  const std::string token = service_->SignIn(kPhone);
  const std::vector<Rorizar> all = service_->Machines(token);
  ASSERT_FALSE(all.empty());

  // A fix 400 m north of a Perm machine that the map shows on its own at zoom 14, where the
  // centre-on-me button puts it: the machines near the fix, grouped as the client groups them.
  std::string query;
  std::vector<Rorizar> near;
  const Rorizar* target = nullptr;
  std::string location;
  for (const Rorizar& m : all) {
    if (!m.region || m.region->tid != kPerm || !m.id) continue;
    const float lat = static_cast<float>(std::round((m.map_lat + 0.0036) * 1e4) / 1e4);
    const float lon = static_cast<float>(std::round(m.map_lon * 1e4) / 1e4);
    query = "/?lat=" + GeneralText(lat, 7) + "&lng=" + GeneralText(lon, 7);
    const auto reply = service_->Get("/api/v1/vodomats/near" + query, token);
    near = FromJson<Vodomats>(reply.body).vodomats;
    std::vector<GroupingPoint> points;
    for (const Rorizar& n : near) points.push_back({n.map_lon, n.map_lat, 1});
    const GroupingResult grouped = GroupMarkerPositions(points, kDefaultGroupingDistance);
    bool grouped11 = false;
    for (const PointGroup& g : grouped.groups) grouped11 = grouped11 || g.zoom == 11;
    for (std::size_t i = 0; i < near.size(); ++i) {
      if (near[i].id == m.id && grouped.minZoom[i] <= 14 && grouped11 && near.size() > 3) {
        target = &m;
      }
    }
    if (target != nullptr) {
      location = GeneralText(lat, 7) + "," + GeneralText(lon, 7);
      break;
    }
  }
  ASSERT_NE(target, nullptr) << "no Perm machine stands alone at zoom 14";

  const std::string first =
      "until @LoginScreen.inputField visible\n"
      "type @LoginScreen.inputField " +
      kPhone +
      "\n"
      "tap @LoginScreen.GetSMS\n"
      "until @CodeWindowAnimation.codeInput visible\n"
      "type @CodeWindowAnimation.codeInput 1234\n"
      "until AgreementScreen visible\n"
      "tap @AgreementScreen.agreeToggle\n"
      "tap @AgreementScreen.ContinueButton\n"
      "until HomeScreen visible\n"
      "wait 2\n"
      "tap @BottomBar.Address\n"
      "until " +
      kRow +
      "/Number visible within 15\n"
      "dump near.json\n"
      "shot 01-near\n"
      "tap @AddressesScreen.ActivateMap\n"
      "until AddressesScreen/Map/MapView visible\n"
      "wait 4\n"
      "shot 03-map\n"
      "tap @AddressesScreen.SetMapOnUser\n"
      "wait 4\n"
      "shot 04-map-zoomed\n"
      "tap-marker " +
      *target->id +
      "\n"
      "until PaymentScreen visible within 5\n"
      "expect-screen Payment\n"
      "shot 05-payment\n";
  const ProgramResult run = Run("addresses_near", first, location);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err.substr(0, 4000);

  // The near list as the service sent it, nearest first, with distances.
  const std::vector<Row> rows = ShownRows(ReadDump(Dumped("near.json")));
  ASSERT_GE(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size() && i < near.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].number, RowText(near[i]));
    EXPECT_EQ(rows[i].distance,
              near[i].distance == 0 ? "" : std::to_string(near[i].distance) + " м");
  }
  const std::string log = journey::ReadWholeFile(server_->LogPath());
  // The backend logs paths without their queries; the rows above are the reply to the query.
  EXPECT_NE(log.find("GET /api/v1/vodomats/near/ 200"), std::string::npos);

  // The map is drawn from tiles, not left a plain background.
  EXPECT_GT(MapColours(Shot("03-map")), 8u);
  EXPECT_GT(MapColours(Shot("04-map-zoomed")), 8u);

  // Without a fix: the city's machines by number, after the ten-second wait.
  const std::string second =
      "until HomeScreen visible\n"
      "tap @BottomBar.Address\n"
      "until " +
      kRow +
      "/Number visible within 20\n"
      // The saved city list shows at once; the service's own list may still be on its way.
      "until Backend/Loading hidden within 20\n"
      "dump city.json\n"
      "shot 06-city\n"
      "type @AddressesScreen.searchInput Ленина\n"
      "tap @AddressesScreen.SearchButton\n"
      "wait 0.5\n"
      "dump search.json\n"
      "shot 07-search\n";
  const ProgramResult cityRun = Run("addresses_city", second, "none");
  ASSERT_EQ(cityRun.exitCode, 0) << cityRun.out << cityRun.err.substr(0, 4000);
  std::vector<Rorizar> city;
  for (const Rorizar& m : all) {
    if (m.region && m.region->tid == kPerm) city.push_back(m);
  }
  std::stable_sort(city.begin(), city.end(), [](const Rorizar& a, const Rorizar& b) {
    return a.externalNumber < b.externalNumber;
  });
  const std::vector<Row> cityRows = ShownRows(ReadDump(Dumped("city.json")));
  ASSERT_GE(cityRows.size(), 3u);
  for (std::size_t i = 0; i < cityRows.size(); ++i) {
    EXPECT_EQ(cityRows[i].number, RowText(city[i])) << i;
    EXPECT_EQ(cityRows[i].distance, "") << i;
  }

  // The search: Perm's machines on Lenin street, in the cache's order.
  const std::vector<Row> found = ShownRows(ReadDump(Dumped("search.json")));
  std::vector<std::string> expected;
  for (const Rorizar& m : all) {
    if (m.region && m.region->tid == kPerm && m.address &&
        m.address->find("Ленина") != std::string::npos) {
      expected.push_back(RowText(m));
    }
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(found.empty());
  for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].number, expected[i]) << i;
}

}  // namespace
}  // namespace rorizar
