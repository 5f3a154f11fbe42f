/*
 * Checks a map view from outside, by its answers in screen points, drawn markers, visible tiles
 * and change signals. The fixture builds one panel with a map at a known zoom and centre, so
 * expected positions can be worked out from the panel's middle. Screen y grows upward while tile
 * rows grow southward, and a tile is 128 layout units wide. Tests that use markers create them
 * through the map's own manager or add them to it, then pan, zoom, tap or ask what is visible. The
 * remaining tests need no fixture: they work on textures alone, on a client started from a small
 * layout, and on picture files in a temporary folder.
 */
#include "platform/ui/map_view.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/button.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/fake_platform.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

using testing::SceneTest;

// A map panel 390 wide and 600 high whose bottom-left corner sits at (0, 100) of its screen.
class MapViewTest : public SceneTest {
 protected:
  MapViewTest() {
    View& screen = AddScreen("Screen");
    screen.SetSize({390, 844});
    View& panel = screen.AddChild("Map");
    panel.SetLocalPosition({0, 100});
    panel.SetSize({390, 600});
    map = &panel.AddComponent<MapView>();
    // At zoom 11 the world is 2048 tiles of 128 units, so one degree of longitude is about 728
    // units and 0.01 degrees about 7. The small offsets between markers in the tests below rest on
    // this scale.
    map->SetZoom(11);
    // Latitude comes first here, while GeoToScreen and the marker calls take longitude first.
    // Swapping the two would still compile, as both are plain doubles.
    map->SetCenter(55.75, 37.62);
  }

  // The centre of the panel in root coordinates.
  static constexpr Vec2 kMiddle{195, 400};

  // A square marker of 20 × 20 layout units centred on its position, easy to aim at.
  std::shared_ptr<MapMarker> Square(double lon, double lat, const std::string& id = {}) {
    // The texture is 40 pixels a side and a layout unit holds two pixels, which gives the 20
    // units.
    auto m = map->markers().Create(lon, lat, Texture::Create(40, 40));
    // Without this the image would not be centred on the position, and the taps that aim up to 9
    // units from the middle would count on the wrong area.
    m->SetAlign(MarkerAlign::Center);
    if (!id.empty()) m->SetValue("data", id);
    return m;
  }

  // Not owned here: the component belongs to the panel's view, and the constructor sets the
  // pointer before a test body runs.
  MapView* map = nullptr;
};

TEST_F(MapViewTest, ZoomIsWholeAndClampedAndSignalsOnlyRealChanges) {
  int changes = 0;
  map->onZoomChanged.AddListener([&] { ++changes; });
  struct Case {
    int asked;
    int expected;
    int changesAfter;
  };
  // The rows run in order on one map, so each depends on the zoom left by the row before, and the
  // last column is a running total. Asking 25 gives 20 and one signal; asking 20 next changes
  // nothing. In the same way -4 gives 3, and 2 is then no change.
  const Case cases[] = {{11, 11, 0}, {14, 14, 1}, {25, 20, 2}, {20, 20, 2}, {-4, 3, 3}, {2, 3, 3}};
  for (const Case& c : cases) {
    map->SetZoom(c.asked);
    EXPECT_EQ(map->zoom(), c.expected) << "asked " << c.asked;
    EXPECT_EQ(changes, c.changesAfter) << "asked " << c.asked;
  }
  map->SetZoom(19);
  map->ZoomIn();
  // The second step is already at the upper limit and must leave 20, not 21; otherwise the single
  // step out would not land on 19.
  map->ZoomIn();
  EXPECT_EQ(map->zoom(), 20);
  map->ZoomOut();
  EXPECT_EQ(map->zoom(), 19);
}

TEST_F(MapViewTest, CentreIsClampedNormalisedAndSignalled) {
  int changes = 0;
  map->onCenterChanged.AddListener([&] { ++changes; });
  map->SetCenter(55.75, 37.62);
  EXPECT_EQ(changes, 0) << "the same centre again is no change";
  // Both values are out of range but are treated differently: latitude is cut to the projection's
  // limit, longitude is wrapped, 190 - 360 = -170. The two corrections together raise one signal.
  map->SetCenter(89.0, 190.0);
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(map->center().latitude, kMaxMercatorLatitude);
  EXPECT_NEAR(map->center().longitude, -170.0, 1e-9);
  // A NaN compares false with everything, so a plain range clamp could let it through and spoil
  // each later projection.
  map->SetCenter(std::nan(""), 10);
  EXPECT_EQ(changes, 1) << "a position that is not a number is refused";
}

TEST_F(MapViewTest, ScreenPointsFollowTheProjectionWithNorthUp) {
  map->SetZoom(12);
  const Vec2 middle = map->GeoToScreen(37.62, 55.75);
  EXPECT_NEAR(middle.x, kMiddle.x, 1e-3);
  EXPECT_NEAR(middle.y, kMiddle.y, 1e-3);

  // One tile east is 128 units to the right; one tile south is 128 units down.
  const TileCoordinates c = ProjectToTile(37.62, 55.75, 12);
  // Moving by whole tiles in projected space and converting back gives positions whose distance on
  // screen is known exactly, which a step in degrees of latitude would not.
  const GeoPosition east = TileToGeo({c.x + 1, c.y}, 12);
  const GeoPosition south = TileToGeo({c.x, c.y + 1}, 12);
  const Vec2 e = map->GeoToScreen(east.longitude, east.latitude);
  const Vec2 s = map->GeoToScreen(south.longitude, south.latitude);
  EXPECT_NEAR(e.x - kMiddle.x, 128, 1e-3);
  EXPECT_NEAR(e.y, kMiddle.y, 1e-3);
  // The sign is negative because c.y + 1 is further south and screen y grows upward.
  EXPECT_NEAR(s.y - kMiddle.y, -128, 1e-3);

  // The point lies off the middle on both axes, so a swapped axis or a wrong sign in either
  // direction would show in the round trip.
  const GeoPosition back = map->ScreenToGeo({300, 150});
  const Vec2 again = map->GeoToScreen(back.longitude, back.latitude);
  EXPECT_NEAR(again.x, 300, 1e-3);
  EXPECT_NEAR(again.y, 150, 1e-3);
}

TEST_F(MapViewTest, ThePointUnderTheFingerFollowsAPan) {
  const GeoPosition grabbed = map->ScreenToGeo({100, 200});
  int changes = 0;
  map->onCenterChanged.AddListener([&] { ++changes; });
  // The grabbed point must move by exactly the pan: 100 + 40 = 140 and 200 - 25 = 175. One pan
  // raises one signal although both latitude and longitude change.
  map->Pan({40, -25});
  const Vec2 now = map->GeoToScreen(grabbed.longitude, grabbed.latitude);
  EXPECT_NEAR(now.x, 140, 1e-3);
  EXPECT_NEAR(now.y, 175, 1e-3);
  EXPECT_EQ(changes, 1);
}

TEST_F(MapViewTest, PositionsAcrossTheDateLineAreDrawnOnTheNearestCopyOfTheWorld) {
  map->SetZoom(3);
  map->SetCenter(64.7, 179.9);
  // Taken literally, the longitudes differ by -359.8 degrees, which would put the point about 1023
  // units to the left. The nearest copy lies about 0.57 units to the right.
  const Vec2 p = map->GeoToScreen(-179.9, 64.7);
  // 0.2 degrees east at zoom 3 is 0.2 / 360 of a world 8 tiles of 128 units wide.
  EXPECT_NEAR(p.x - kMiddle.x, 0.2 / 360 * 1024, 1e-2);
  auto m = Square(-179.9, 64.7);
  std::vector<MapView::DrawnMarker> drawn;
  map->VisibleMarkers(drawn);
  ASSERT_EQ(drawn.size(), 1u);
  // The rectangle starts at the image's left edge, so half of the 20 unit width leads back to the
  // position. Markers have to pick the same copy of the world as GeoToScreen.
  EXPECT_NEAR(drawn[0].rect.x + 10, p.x, 1e-2);
}

TEST_F(MapViewTest, MarkerManagerCreatesAddsAndRemovesByTag) {
  auto& markers = map->markers();
  auto a = markers.Create(37.6, 55.7);
  a->tags = {"Marker"};
  auto b = markers.Create(37.7, 55.8, Texture::Create(10, 10), "b");
  b->tags = {"Other", "Group"};
  // Made outside the manager and given no tags, so the removal by tag below must pass over it.
  auto own = std::make_shared<MapMarker>();
  markers.Add(own);
  ASSERT_EQ(markers.Count(), 3u);
  EXPECT_EQ(a->map(), map);
  EXPECT_EQ(b->label, "b");

  // One matching tag is enough: b also carries \"Other\", which is not in the list, and still
  // goes.
  markers.RemoveAllWithTags({"Marker", "Group"});
  ASSERT_EQ(markers.Count(), 1u);
  EXPECT_EQ(markers.items()[0], own);
  EXPECT_EQ(a->map(), nullptr) << "a removed marker knows it is on no map";
  EXPECT_FALSE(a->InsideVisibleArea());

  // Removal does not use a marker up. The test's own shared pointer kept it alive, and adding it
  // again ties it to the map once more.
  markers.Add(a);
  EXPECT_EQ(a->map(), map);
  markers.RemoveAll();
  EXPECT_EQ(markers.Count(), 0u);
  EXPECT_EQ(own->map(), nullptr);
  std::vector<MapView::DrawnMarker> drawn;
  map->VisibleMarkers(drawn);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(MapViewTest, MarkerKeepsBothPrecisionsAndItsValues) {
  auto m = map->markers().Create(37.61729999123, 55.75580000456);
  EXPECT_DOUBLE_EQ(m->positionDouble().longitude, 37.61729999123);
  EXPECT_EQ(m->position().x, static_cast<float>(37.61729999123));
  // Compared for exact equality: the tile has to be computed from the double position. Going
  // through the float copy would shift it, as a float holds only about seven significant digits.
  EXPECT_EQ(m->TileAt(15).x, ProjectToTile(37.61729999123, 55.75580000456, 15).x);
  // Both numbers are exact in binary, so the float setter can be compared with the doubles without
  // a tolerance. x is the longitude and y the latitude.
  m->SetPosition(Vec2{10.5f, 20.25f});
  EXPECT_EQ(m->positionDouble().longitude, 10.5);
  EXPECT_EQ(m->positionDouble().latitude, 20.25);

  EXPECT_EQ(m->GetValue("data"), nullptr);
  m->SetValue("data", std::string("7"));
  ASSERT_NE(m->GetText("data"), nullptr);
  EXPECT_EQ(*m->GetText("data"), "7");
  // The new value replaces the text under the same key, and its type may differ. GetText then
  // gives null while GetValue still finds the entry, so a null text does not mean that the key is
  // absent.
  m->SetValue("data", 3.5);
  EXPECT_EQ(m->GetText("data"), nullptr) << "a number is not text";
  EXPECT_NE(m->GetValue("data"), nullptr);
  m->RemoveValue("data");
  EXPECT_EQ(m->GetValue("data"), nullptr);
}

TEST_F(MapViewTest, ImageSizeUsesTheTextureOrTheDefaultPinTimesTheScale) {
  // Two pixels to a layout unit, as on a dense phone screen.
  auto own = map->markers().Create(37.62, 55.75, Texture::Create(40, 30));
  // 30 pixels are 15 units, and half of that is 7.5; the width goes from 40 pixels to 20 units to
  // 10.
  own->SetScale(0.5f);
  EXPECT_FLOAT_EQ(own->ImageHeight(), 7.5f);
  EXPECT_FLOAT_EQ(own->ImageSize().x, 10);
  auto pin = map->markers().Create(37.62, 55.75);
  pin->SetScale(0.8f);
  // The factor 0.4 is the scale 0.8 divided by two pixels to a unit. The pin's height is read from
  // the texture, so a different default picture does not break the test.
  EXPECT_FLOAT_EQ(pin->ImageHeight(), 0.4f * map->DefaultMarkerTexture()->height());
  EXPECT_GT(map->DefaultMarkerTexture()->height(), 0);
}

TEST_F(MapViewTest, TapsReachTheTopmostMarkerUnderThePointElseTheMap) {
  std::vector<std::string> log;
  auto under = Square(37.62, 55.75, "under");
  // Created at the same position as the one before it; the later marker is drawn on top and so
  // must win the tap.
  auto over = Square(37.62, 55.75, "over");
  auto far = Square(37.70, 55.75, "far");
  for (auto& m : {under, over, far}) {
    m->onClick.AddListener([&](MapMarker& hit) { log.push_back(*hit.GetText("data")); });
  }
  map->onMapClick.AddListener([&] { log.push_back("map"); });
  const Vec2 farPoint = map->GeoToScreen(37.70, 55.75);

  // Each image reaches 10 units from its centre, so an offset of 9 on both axes is still inside,
  // while 11 to the right, tried below, is not. Tap returns true when a marker took it and false
  // when it went to the map.
  EXPECT_TRUE(map->Tap(kMiddle + Vec2{9, -9}));
  EXPECT_TRUE(map->Tap(farPoint));
  EXPECT_FALSE(map->Tap(kMiddle + Vec2{11, 0})) << "just outside the image";
  // The map stands at zoom 11, so a range that starts at 12 hides the upper marker and the tap
  // falls through to the one below it.
  over->SetZoomRange({12, 20, 1, 20});
  EXPECT_TRUE(map->Tap(kMiddle)) << "a marker not shown at this zoom is not tapped";
  under->SetEnabled(false);
  EXPECT_FALSE(map->Tap(kMiddle));
  // One entry for each of the five taps, in order, which also shows that a marker hit does not
  // raise the map's own click as well.
  EXPECT_EQ(log, (std::vector<std::string>{"over", "far", "map", "under", "map"}));
}

TEST_F(MapViewTest, AClickHandlerMayClearTheMap) {
  auto m = Square(37.62, 55.75);
  int clicks = 0;
  m->onClick.AddListener([&](MapMarker& hit) {
    // Drops the map's reference while the marker's own click is still being delivered. Tap has to
    // hold a reference of its own until the handlers return, or the use of hit two lines further
    // down would touch a destroyed object.
    map->markers().RemoveAll();
    ++clicks;
    hit.SetValue("seen", true);
  });
  std::weak_ptr<MapMarker> watch = m;
  // The test gives up its reference so that the map is the only owner; otherwise the marker would
  // survive the removal whatever Tap does, and the check for expiry could not pass.
  m.reset();
  EXPECT_TRUE(map->Tap(kMiddle));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(watch.expired()) << "the map let go of the marker once the click was over";
}

TEST_F(MapViewTest, InsideVisibleAreaTestsThePositionAgainstThePanel) {
  auto in = Square(37.62, 55.75);
  // The panel spans 0 to 390 across and 100 to 700 upward, so this point is one unit inside its
  // top right corner and the next is one unit outside its right edge. The outside marker's image,
  // 381 to 401, still overlaps the panel, yet the answer is false: the position counts, not the
  // image.
  const GeoPosition edge = map->ScreenToGeo({389, 699});
  const GeoPosition out = map->ScreenToGeo({391, 400});
  auto atEdge = Square(edge.longitude, edge.latitude);
  auto outside = Square(out.longitude, out.latitude);
  EXPECT_TRUE(in->InsideVisibleArea());
  EXPECT_TRUE(atEdge->InsideVisibleArea());
  EXPECT_FALSE(outside->InsideVisibleArea());
}

TEST_F(MapViewTest, ZoomRangeDecidesWhereAMarkerShows) {
  struct Case {
    MarkerZoomRange range;
    int first;  // the levels 1 … 20 at which it shows: first … last, none when first is 0
    int last;
  };
  // Each range reads minimum, maximum, lower limit, upper limit. The levels shown are the whole
  // numbers that satisfy both pairs: {3, 20, 5, 18} gives 5 to 18, and a minimum of 12.5 first
  // admits 13.
  const Case cases[] = {
      {{1, 20, 1, 20}, 1, 20},  // a new marker shows everywhere
      {{12, 12, 1, 20}, 12, 12},    {{16, 20, 1, 20}, 16, 20},
      {{3, 20, 5, 18}, 5, 18},                                // the limits cut the range
      {{12.5f, 20, 1, 20}, 13, 20}, {{14, 13, 1, 20}, 0, 0},  // an empty range
  };
  for (const Case& c : cases) {
    std::vector<int> shown;
    for (int z = 1; z <= 20; ++z) {
      if (c.range.Contains(z)) shown.push_back(z);
    }
    std::vector<int> expected;
    // The test on first keeps the list empty for an empty range; without it the row 0, 0 would
    // expect level 0.
    for (int z = c.first; c.first > 0 && z <= c.last; ++z) expected.push_back(z);
    EXPECT_EQ(shown, expected) << c.range.min << ".." << c.range.max;
  }
}

// The index must find exactly what a look at every marker finds, through zooms, pans and every
// kind of change, including bursts large enough to drop and rebuild the grids.
TEST_F(MapViewTest, VisibleMarkersMatchALookAtEveryMarker) {
  // The fixed seed repeats the same random sequence on each run, so a mismatch can be reproduced.
  std::mt19937 rng(20261225);
  std::uniform_real_distribution<double> lon(37.3, 37.9);
  std::uniform_real_distribution<double> lat(55.55, 55.95);
  std::uniform_int_distribution<int> level(3, 20);
  std::vector<std::shared_ptr<MapMarker>> all;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto m = map->markers().Create(lon(rng), lat(rng), Texture::Create(8, 12));
      const int a = level(rng);
      const int b = level(rng);
      // The two draws are sorted so that each new marker starts with a range holding at least one
      // level. With the minimum above the maximum it would never show and would test nothing.
      m->SetZoomRange(
          {static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)), 1, 20});
      all.push_back(m);
    }
  };
  // The slow reference answer: it walks all markers in the manager's order and applies the enabled
  // flag, the zoom range and the overlap with the view. It uses the map's own projection and image
  // rectangle, so a mismatch points to the index and not to the geometry.
  auto expected = [&] {
    std::vector<MapMarker*> out;
    const Rect view = map->ViewRect();
    for (const auto& m : map->markers().items()) {
      if (!m->enabled() || !m->ShownAtZoom(map->zoom())) continue;
      const Vec2 p = map->GeoToScreen(m->positionDouble().longitude, m->positionDouble().latitude);
      const Rect r = m->ImageRect(p);
      // The comparisons are strict, so an image that only touches the view's edge does not count
      // as visible.
      if (r.x < view.x + view.width && r.x + r.width > view.x && r.y < view.y + view.height &&
          r.y + r.height > view.y) {
        out.push_back(m.get());
      }
    }
    return out;
  };
  auto check = [&](const std::string& step) {
    std::vector<MapView::DrawnMarker> drawn;
    map->VisibleMarkers(drawn);
    std::vector<MapMarker*> got;
    for (const auto& d : drawn) got.push_back(d.marker);
    // Comparing the lists in sequence checks the drawing order as well as the set of markers.
    EXPECT_EQ(got, expected()) << step << " at zoom " << map->zoom();
  };

  add(3000);
  for (int z : {11, 13, 15, 12}) {
    map->SetZoom(z);
    check("first look");
    map->Pan({150, -90});
    check("after a pan");
  }
  // A few changes: moved, re-ranged, removed, switched off, added.
  for (int i = 0; i < 40; ++i) all[i]->SetPosition(lon(rng), lat(rng));
  // Only the minimum moves, so it may pass the marker's old maximum. Such a marker has an empty
  // range and must vanish at each zoom.
  for (int i = 40; i < 80; ++i) all[i]->SetZoomMin(static_cast<float>(level(rng)));
  // The list still owns the removed markers, so the indices used below stay valid.
  for (int i = 80; i < 90; ++i) map->markers().Remove(*all[i]);
  for (int i = 90; i < 100; ++i) all[i]->SetEnabled(false);
  add(20);
  for (int z : {12, 15, 11}) {
    map->SetZoom(z);
    check("after a few changes");
  }
  // A burst: every marker re-ranged, as grouping does.
  for (auto& m : all) m->SetZoomMin(static_cast<float>(level(rng)));
  for (int z : {11, 14, 12}) {
    map->SetZoom(z);
    check("after a burst");
  }
  // A tag that no marker carries removes nothing; the next removal takes exactly one marker, whose
  // tag was set long after it had been added.
  map->markers().RemoveAllWithTags({"none"});
  all[5]->tags = {"gone"};
  map->markers().RemoveAllWithTags({"gone"});
  check("after a removal by tag");
}

TEST_F(MapViewTest, VisibleMarkersAreInDrawingOrderWithTheirPictures) {
  auto a = Square(37.62, 55.75);
  auto pin = map->markers().Create(37.621, 55.75);
  // Lies west of the first marker but is created last. The three images overlap near the middle,
  // and the expected order is that of creation, not of position.
  auto b = Square(37.619, 55.75);
  std::vector<MapView::DrawnMarker> drawn;
  map->VisibleMarkers(drawn);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].marker, a.get());
  EXPECT_EQ(drawn[1].marker, pin.get());
  EXPECT_EQ(drawn[2].marker, b.get());
  // A marker created without a texture is drawn with the shared default picture.
  EXPECT_EQ(drawn[1].picture, map->DefaultMarkerTexture()->picture());
  // A pin stands on its position: the bottom of its image is the position's screen point.
  const Vec2 p = map->GeoToScreen(37.621, 55.75);
  // With y growing upward, the rectangle's y is its bottom edge.
  EXPECT_NEAR(drawn[1].rect.y, p.y, 1e-3);
  EXPECT_NEAR(drawn[1].rect.x + drawn[1].rect.width / 2, p.x, 1e-3);
}

TEST_F(MapViewTest, VisibleTilesCoverThePanelAndWrapAroundTheWorld) {
  map->SetZoom(3);
  // At zoom 3 the world has 8 columns. Longitude 179 falls at column 7.98, and the panel reaches
  // about 1.52 tiles to each side, so columns 6 and 7 are followed by 0 and 1.
  map->SetCenter(0, 179.0);
  std::vector<MapView::VisibleTile> tiles;
  map->VisibleTiles(tiles);
  ASSERT_FALSE(tiles.empty());
  std::set<std::pair<int, int>> seen;
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const auto& t : tiles) {
    // Column numbers must be wrapped into 0 to 7 even where the tile is drawn beyond the date
    // line; only its rectangle tells which copy of the world it stands on.
    EXPECT_GE(t.x, 0);
    EXPECT_LT(t.x, 8);
    seen.insert({t.x, t.y});
    minX = std::min(minX, t.rect.x);
    maxX = std::max(maxX, t.rect.x + t.rect.width);
    minY = std::min(minY, t.rect.y);
    maxY = std::max(maxY, t.rect.y + t.rect.height);
  }
  EXPECT_TRUE(seen.count({7, 3}) && seen.count({0, 3})) << "both sides of the date line";
  // The outer edges of all tiles together must reach the panel's edges, 0 to 390 and 100 to 700,
  // or a strip would stay bare.
  EXPECT_LE(minX, 0);
  EXPECT_GE(maxX, 390);
  EXPECT_LE(minY, 100);
  EXPECT_GE(maxY, 700);

  // Near the pole, rows beyond the world's edge are left to the background.
  map->SetCenter(85.0, 0);
  map->VisibleTiles(tiles);
  for (const auto& t : tiles) EXPECT_GE(t.y, 0);
}

TEST_F(MapViewTest, LocationPartKeepsItsMarkerAtTheFix) {
  auto own = std::make_shared<MapMarker>();
  map->markers().Add(own);
  map->location().SetMarker(own);
  map->location().UpdateMarker();
  EXPECT_FALSE(own->enabled()) << "no fix yet: no dot in the ocean";

  // Place takes latitude first, while a marker's position holds longitude in x, hence the crossed
  // checks.
  fake.location.Place(59.93f, 30.33f);
  map->location().UpdateMarker();
  EXPECT_TRUE(own->enabled());
  EXPECT_EQ(own->position().x, 30.33f);
  EXPECT_EQ(own->position().y, 59.93f);

  fake.location.Place(60.0f, 30.5f);
  // UpdateMarker is not called this time: running a frame has to be enough for the new fix to
  // reach the marker.
  RunFrame();
  EXPECT_EQ(own->position().y, 60.0f) << "a new fix moves the marker by itself";
}

TEST(MapTexture, PixelsRunFromTheBottomAndShowOnlyOnceApplied) {
  auto t = Texture::Create(2, 2);
  EXPECT_EQ(t->width(), 2);
  EXPECT_EQ(t->picture()->GetPixel(0, 0), 0u) << "a new texture is transparent";
  std::vector<PixelColor> px = t->GetPixels();
  ASSERT_EQ(px.size(), 4u);
  // Pixels are stored row by row, so index 1 is column 1 of row 0 and index 2 is column 0 of row
  // 1.
  px[1] = PixelColor{1, 0, 0, 1};     // bottom row, right
  px[2] = PixelColor{0, 0, 1, 0.5f};  // top row, left
  ASSERT_TRUE(t->SetPixels(px));
  EXPECT_EQ(t->picture()->GetPixel(1, 0), 0u) << "not drawn before Apply";
  EXPECT_EQ(t->GetPixels()[1], (PixelColor{1, 0, 0, 1})) << "but read back at once";
  // Holding the old picture keeps it alive, so the new one cannot merely reuse its address, and
  // its pixels can be checked after Apply.
  const auto before = t->picture();
  t->Apply();
  EXPECT_NE(t->picture(), before) << "the renderer sees a new picture";
  EXPECT_EQ(t->picture()->GetPixel(1, 0), 0xFFFF0000u);
  // Packed pixels hold alpha, red, green, blue from the highest byte down. An alpha of 0.5 is
  // 127.5 of 255 and rounds up to 0x80.
  EXPECT_EQ(t->picture()->GetPixel(0, 1), 0x800000FFu);
  EXPECT_EQ(before->GetPixel(1, 0), 0u) << "a picture once drawn never changes";
  EXPECT_FALSE(t->SetPixels(std::vector<PixelColor>(3))) << "a wrong pixel count is refused";
  // Applied, the pixels are held once: what is read back is the drawn picture itself.
  EXPECT_EQ(t->GetPixels32().data(), t->picture()->Pixels().data());
  const auto drawn = t->picture();
  // After Apply the texture and the drawn picture share one pixel store, so this write must first
  // move to a store of its own.
  ASSERT_TRUE(t->SetPixels32(std::vector<std::uint32_t>(4, 0xFF00FF00u)));
  EXPECT_EQ(drawn->GetPixel(1, 0), 0xFFFF0000u) << "a later write leaves the drawn picture";
  EXPECT_EQ(t->GetPixels32()[1], 0xFF00FF00u);
  t->Apply();
  EXPECT_EQ(t->picture()->GetPixel(1, 0), 0xFF00FF00u);
}

TEST(MapTexture, WrapsADecodedPictureWithoutChangingIt) {
  auto picture = std::make_shared<Picture>(3, 1, 0xFF102030u);
  Texture t(picture);
  EXPECT_EQ(t.height(), 1);
  // The green byte 0x20 is 32, so the value read is about 0.125.
  EXPECT_NEAR(t.GetPixels()[2].g, 0x20 / 255.0f, 1e-6);
  std::vector<std::uint32_t> px(3, 0xFFFFFFFFu);
  ASSERT_TRUE(t.SetPixels32(px));
  // The texture now holds a new picture, while the one it was built from, which other owners may
  // still use, keeps its old colour.
  t.Apply();
  EXPECT_EQ(picture->GetPixel(0, 0), 0xFF102030u);
  EXPECT_EQ(t.picture()->GetPixel(0, 0), 0xFFFFFFFFu);
}

// A layout declares a map view with its start and binds zoom buttons to it.
TEST(MapViewLayout, ALayoutDeclaresTheMapAndItsZoomButtons) {
  const std::map<std::string, std::string> files = {
      {"scene.json", R"({"screens": ["a.json"]})"},
      {"a.json", R"({"name": "A", "rect": [0, 0, 390, 844], "children": [
          {"name": "Map", "rect": [0, 0, 390, 600],
           "components": [{"type": "MapView", "startZoom": 14, "startLatitude": 58.0,
                           "startLongitude": 56.25}]},
          {"name": "Plus", "rect": [330, 500, 40, 40],
           "components": [{"type": "Button", "onClick": "MapView.ZoomIn"}]}
        ]})"},
  };
  fakes::ClientHarness::Options options;
  // The table is captured by copy, so the reader does not depend on the local variable. An empty
  // optional tells the client that the file does not exist.
  options.files = [files](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  fakes::ClientHarness client(options);
  auto* map = client.Get<MapView>("A/Map");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(MapView::Instance(), map);
  EXPECT_EQ(map->zoom(), 14);
  EXPECT_DOUBLE_EQ(map->center().latitude, 58.0);
  EXPECT_DOUBLE_EQ(map->center().longitude, 56.25);
  // The button's action names only the component type and method, not a view, and must still reach
  // this map: 14 + 1 = 15.
  client.Tap("A/Plus");
  EXPECT_EQ(map->zoom(), 15);
}

}  // namespace
}  // namespace rorizar

namespace rorizar {
namespace {

// Marker pictures come from the layout's folder, and from nowhere else.
TEST(MapLayoutTexture, ReadsPicturesOfTheLayoutOnly) {
  // The process id keeps the folders of test runs working at the same time apart.
  const std::string folder = ::testing::TempDir() + "/map-textures-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder + "/assets/map");
  {
    // Each stream is a temporary destroyed at the end of its statement, which flushes and closes
    // the file before anything loads it.
    std::ofstream(folder + "/assets/map/pin.png") << fakes::FakePictures::Bytes(6, 8, 0xFF112233u);
    std::ofstream(folder + "/assets/map/broken.png") << "not a picture";
    // The same valid picture one level above the folder: when it is refused, the reason can only
    // be its place, not its content.
    std::ofstream(folder + "/../outside.png") << fakes::FakePictures::Bytes(6, 8, 0xFF112233u);
  }
  fakes::FakePlatform fake(folder, folder);
  struct Case {
    const char* file;
    bool loads;
  };
  const Case cases[] = {{"assets/map/pin.png", true},     {"assets/map/missing.png", false},
                        {"assets/map/broken.png", false}, {"../outside.png", false},
                        {"/etc/hostname", false},         {"", false}};
  for (const Case& c : cases) {
    // Declared inside the loop so that each case starts with an empty message; one left from an
    // earlier case would otherwise satisfy the check for an error.
    std::string error;
    auto texture = LoadLayoutTexture(fake.platform(), c.file, error);
    EXPECT_EQ(texture != nullptr, c.loads) << c.file;
    if (texture) {
      EXPECT_EQ(texture->height(), 8);
      EXPECT_EQ(texture->picture()->GetPixel(0, 0), 0xFF112233u);
    } else {
      EXPECT_FALSE(error.empty()) << c.file;
    }
  }
  std::filesystem::remove_all(folder);
  std::filesystem::remove(folder + "/../outside.png");
}

}  // namespace
}  // namespace rorizar
