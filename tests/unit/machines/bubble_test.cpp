#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machines/marker_grouping.hpp"
#include "machines/ui_bubble_popup_quellan.hpp"
#include "tests/fakes/child_process.hpp"
#include "tests/fakes/fake_pictures.hpp"
#include "tests/unit/machines/addresses_fixture.hpp"

namespace rorizar::machines_test {
namespace {

// Two machines a few metres apart and one across town, listed for Perm, then the map tab.
class MapMarkers : public AddressesTest {
 protected:
  MapMarkers() : MapMarkers(false) {}
  // With the layout's marker pictures at hand (in the fakes' picture format), so that groups get
  // their counts drawn.
  explicit MapMarkers(bool withPictures) {
    if (withPictures) {
      const std::string folder = assets.Path() + "/assets/map";
      std::filesystem::create_directories(folder);
      const std::vector<std::pair<std::string, std::string>> files = {
          {"group_marker.png", fakes::FakePictures::Bytes(96, 96, 0xFF29D124u)},
          {"digits.png", fakes::FakePictures::Bytes(120, 64, 0xFFFFFFFFu)},
          {"user_marker.png", fakes::FakePictures::Bytes(64, 64, 0xFF2060E0u)},
      };
      for (const auto& [name, bytes] : files) std::ofstream(folder + "/" + name) << bytes;
      client->fakes.app.SetFolders(assets.Path(), client->fakes.app.WritableFolder());
    }
    Rorizar a = Machine(1, "ул. Мира, 1");
    a.map_lat = 58.0100;
    a.map_lon = 56.2500;
    Rorizar b = Machine(2, "ул. Мира, 2");
    b.map_lat = 58.01003;
    b.map_lon = 56.25004;
    Rorizar c = Machine(3, "ул. Ленина, 3");
    c.map_lat = 58.0600;
    c.map_lon = 56.3500;
    all = List({a, b, c});
    StoreList(all, 1);
    Start();
    client->fakes.location.SetFix(58.02f, 56.27f);
    probe = &ReplacePaymentController();
    Open();
    client->RunFor(11);
    client->Tap("AddressesScreen/Tabs/MapTab");
    client->Frames(2);
    map = client->Get<MapView>("AddressesScreen/Map/MapView");
    quellan = client->Get<UIBubblePopupQuellan>("AddressesScreen/Map");
  }

  // Gives the first marker whose "data" text matches, or null, so callers assert on the result.
  // The own position needs this search because quellan->markers holds just the machines.
  std::shared_ptr<MapMarker> MarkerWithData(const std::string& data) {
    for (const auto& m : map->markers().items()) {
      if (const std::string* text = m->GetText("data"); text != nullptr && *text == data) return m;
    }
    return nullptr;
  }
  // A tap in the middle of the marker's image, at a zoom that shows it.
  void TapMarker(const MapMarker& marker, int zoom) {
    map->SetZoom(zoom);
    const GeoPosition at = marker.positionDouble();
    // SetCenter takes latitude first, while GeoToScreen takes longitude first. The rectangle is
    // computed after zoom and centre are set, since both change where the image lies on screen.
    map->SetCenter(at.latitude, at.longitude);
    const Rect image = marker.ImageRect(map->GeoToScreen(at.longitude, at.latitude));
    // A failed ASSERT in this helper leaves the helper alone; the calling test runs on.
    ASSERT_TRUE(map->Tap(Vec2{image.x + image.width / 2, image.y + image.height / 2}));
  }
  bool BubbleShown() { return client->Visible("AddressesScreen/Map/Bubble"); }
  std::string BubbleText() { return client->Text("AddressesScreen/Map/Bubble/Title"); }

  journey::TempFolder assets;
  PaymentProbe* probe = nullptr;
  MapView* map = nullptr;
  UIBubblePopupQuellan* quellan = nullptr;
};

TEST_F(MapMarkers, EveryMachineGetsAMarkerAndGroupsFollowTheGrouping) {
  ASSERT_NE(quellan, nullptr);
  ASSERT_EQ(quellan->markers.size(), 3u);
  std::vector<GroupingPoint> points;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& marker = quellan->markers[i];
    const Rorizar& machine = all.vodomats[i];
    EXPECT_EQ(marker->tags, std::vector<std::string>{"Marker"});
    // Centred, its longer side the room the grouping leaves.
    EXPECT_EQ(marker->align(), MarkerAlign::Center);
    const Vec2 size = marker->ImageSize();
    EXPECT_FLOAT_EQ(std::max(size.x, size.y), MarkerFootprint(kDefaultGroupingDistance));
    ASSERT_NE(marker->GetText("data"), nullptr);
    EXPECT_EQ(*marker->GetText("data"), *machine.id);
    EXPECT_EQ(marker->positionDouble().latitude, machine.map_lat);
    points.push_back(GroupingPoint{machine.map_lon, machine.map_lat, 1});
  }
  // Placing the markers left the map on the last machine.
  EXPECT_DOUBLE_EQ(map->center().latitude, 58.06);
  const GroupingResult expected = GroupMarkerPositions(points, kDefaultGroupingDistance);
  ASSERT_EQ(quellan->groups.size(), expected.groups.size());
  ASSERT_FALSE(expected.groups.empty());
  for (std::size_t g = 0; g < expected.groups.size(); ++g) {
    const MarkerGroup& group = quellan->groups[g];
    EXPECT_EQ(group.zoom, expected.groups[g].zoom);
    EXPECT_EQ(group.markers.size(), expected.groups[g].members.size());
    EXPECT_EQ(group.instance->zoomRange().min, static_cast<float>(group.zoom));
    EXPECT_EQ(*group.instance->GetText("data"), GroupDataText(group.markers.size()));
    EXPECT_EQ(group.instance->position().x, expected.groups[g].centerX);
    const Vec2 size = group.instance->ImageSize();
    EXPECT_FLOAT_EQ(std::max(size.x, size.y), MarkerFootprint(kDefaultGroupingDistance));
  }
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(quellan->markers[i]->zoomRange().min, expected.minZoom[i]) << i;
  }
  // The two neighbours stay grouped up to a high zoom and show alone only above it; at zooms 1
  // and 2 nothing that was ever grouped is shown, and no group exists there.
  EXPECT_GT(expected.minZoom[0], 15.0f);
  for (int zoom : {1, 2}) {
    for (const auto& marker : quellan->markers) EXPECT_FALSE(marker->ShownAtZoom(zoom));
    for (const MarkerGroup& group : quellan->groups)
      EXPECT_FALSE(group.instance->ShownAtZoom(zoom));
  }
  // Every marker on the map: three machines, the own position and the groups; the own position
  // is drawn above all the others.
  EXPECT_EQ(map->markers().Count(), 3 + 1 + quellan->groups.size());
  const auto own = MarkerWithData("Ваше местоположение");
  ASSERT_NE(own, nullptr);
  for (const auto& m : map->markers().items()) {
    if (m != own) {
      EXPECT_LT(m->drawOrder(), own->drawOrder());
    }
  }
}

class MapMarkersWithPictures : public MapMarkers {
 protected:
  MapMarkersWithPictures() : MapMarkers(true) {}
};

TEST_F(MapMarkersWithPictures, GroupPicturesAreKeptAtTheDrawnSizeAndSharedPerCount) {
  ASSERT_FALSE(quellan->groups.empty());
  const auto side =
      std::lround(MarkerFootprint(kDefaultGroupingDistance) * MapView::kPixelsPerUnit);
  std::map<std::size_t, const Texture*> pictureOfCount;
  for (const MarkerGroup& group : quellan->groups) {
    const auto& picture = group.instance->texture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::max(picture->width(), picture->height()), side) << "not the artwork's 96";
    // Drawn no larger than before: the marker's scale makes up for the smaller picture.
    const Vec2 size = group.instance->ImageSize();
    EXPECT_FLOAT_EQ(std::max(size.x, size.y), MarkerFootprint(kDefaultGroupingDistance));
    // The count is drawn into it: the white digits lighten the green disc's middle.
    const std::uint32_t middle =
        picture->picture()->GetPixel(picture->width() / 2, picture->height() / 2);
    EXPECT_NE(middle, 0xFF29D124u);
    auto [shared, fresh] = pictureOfCount.try_emplace(group.markers.size(), picture.get());
    EXPECT_EQ(shared->second, picture.get()) << "groups of " << group.markers.size();
  }
  EXPECT_LT(pictureOfCount.size(), quellan->groups.size()) << "some groups share a count";
}

TEST_F(MapMarkers, AMachinesMarkerOpensPaymentAndTheBubbleShowsItsId) {
  const auto& marker = quellan->markers[2];
  // Zoom 19 is above the levels where this machine is grouped, so its own marker is the one shown
  // and hit.
  TapMarker(*marker, 19);
  ASSERT_EQ(probe->calls.size(), 1u);
  EXPECT_EQ(probe->calls[0], all.vodomats[2]);
  EXPECT_EQ(Manager().activeScreenIndex, Screen::Payment);
  // The bubble's target is set even though the same tap has switched to the payment screen.
  EXPECT_EQ(quellan->TargetMarker(), marker);
  EXPECT_EQ(BubbleText(), *all.vodomats[2].id);
}

TEST_F(MapMarkers, AGroupOrTheOwnPositionOnlyShowsTheBubble) {
  // The first group has the highest zoom and holds the two neighbours. Its marker is tapped at
  // that zoom because a group's marker belongs to a single level.
  const MarkerGroup& top = quellan->groups.front();
  struct Case {
    const char* name;
    std::shared_ptr<MapMarker> marker;
    int zoom;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"group", top.instance, top.zoom, GroupDataText(top.markers.size())},
      {"own position", MarkerWithData("Ваше местоположение"), 14, "Ваше местоположение"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.marker, nullptr);
    TapMarker(*c.marker, c.zoom);
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_EQ(Manager().activeScreenIndex, kAddressesScreen);
    EXPECT_TRUE(BubbleShown());
    // Both cases run on one screen and the first bubble may still be open, so the text is what
    // proves that the second tap took effect.
    EXPECT_EQ(BubbleText(), c.text);
  }
}

TEST_F(MapMarkers, TheBubbleOpensAtItsMarkerAndAZoomClosesIt) {
  struct Case {
    const char* name;
    std::shared_ptr<MapMarker> marker;
    int zoom;
  };
  const MarkerGroup& top = quellan->groups.front();
  const std::vector<Case> cases = {
      {"group", top.instance, top.zoom},
      {"own position", MarkerWithData("Ваше местоположение"), 14},
  };
  View* bubble = client->Find("AddressesScreen/Map/Bubble");
  const Rect panel = client->Find("AddressesScreen/Map")->RectInRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.marker, nullptr);
    // A bubble left where another marker had put it must not be where this one opens.
    bubble->SetLocalPosition(Vec2{0, 0});
    TapMarker(*c.marker, c.zoom);
    ASSERT_TRUE(BubbleShown());
    // With no map event since the tap: over the marker's image, its middle on the marker.
    const GeoPosition at = c.marker->positionDouble();
    const Vec2 point = map->GeoToScreen(at.longitude, at.latitude);
    const Rect image = c.marker->ImageRect(point);
    EXPECT_FLOAT_EQ(bubble->localPosition().x, point.x - panel.x - bubble->size().x / 2);
    EXPECT_FLOAT_EQ(bubble->localPosition().y, image.y + image.height - panel.y);
    map->SetZoom(c.zoom - 1);
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(quellan->TargetMarker(), nullptr);
    // Back at the zoom, it stays closed until a marker is tapped again.
    map->SetZoom(c.zoom);
    EXPECT_FALSE(BubbleShown());
  }
}

TEST_F(MapMarkers, TheBubbleFollowsItsMarkerAndATapOnTheMapHidesIt) {
  const auto own = MarkerWithData("Ваше местоположение");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(map->location().marker(), own);
  TapMarker(*own, 14);
  // A pan moves it with the marker: over the marker's image, inside the map panel.
  map->SetCenter(58.021, 56.271);
  View* bubble = client->Find("AddressesScreen/Map/Bubble");
  const GeoPosition at = own->positionDouble();
  const Vec2 point = map->GeoToScreen(at.longitude, at.latitude);
  const Rect panel = client->Find("AddressesScreen/Map")->RectInRoot();
  const Rect image = own->ImageRect(point);
  EXPECT_FLOAT_EQ(bubble->localPosition().x, point.x - panel.x - bubble->size().x / 2);
  EXPECT_FLOAT_EQ(bubble->localPosition().y, image.y + image.height - panel.y);
  EXPECT_TRUE(BubbleShown());
  // By the panel's left side the bubble stays whole inside the panel.
  map->SetCenter(at.latitude, at.longitude + 0.032);
  ASSERT_LT(map->GeoToScreen(at.longitude, at.latitude).x - panel.x, bubble->size().x / 2);
  EXPECT_TRUE(BubbleShown());
  EXPECT_FLOAT_EQ(bubble->localPosition().x, 0);
  // Out of view, then back.
  map->SetCenter(10.0, 10.0);
  EXPECT_FALSE(BubbleShown());
  map->SetCenter(at.latitude, at.longitude);
  EXPECT_TRUE(BubbleShown());
  // A tap on empty map.
  map->SetCenter(at.latitude + 0.02, at.longitude);
  EXPECT_FALSE(map->Tap(Vec2{panel.x + 5, panel.y + 5}));
  EXPECT_FALSE(BubbleShown());
  EXPECT_EQ(quellan->TargetMarker(), nullptr);
}

TEST_F(MapMarkers, OpeningTheMapAgainRebuildsTheMarkersWithoutDuplicates) {
  const std::size_t before = map->markers().Count();
  client->Tap("AddressesScreen/Tabs/ListTab");
  client->Tap("AddressesScreen/Tabs/MapTab");
  client->Frames(2);
  // The total includes the own position and the groups, so leftovers of either kind would show
  // here, not just doubled machines.
  EXPECT_EQ(map->markers().Count(), before);
  EXPECT_EQ(quellan->markers.size(), 3u);
}

}  // namespace
}  // namespace rorizar::machines_test
