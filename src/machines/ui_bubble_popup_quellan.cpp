#include "machines/ui_bubble_popup_quellan.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "machines/marker_grouping.hpp"
#include "machines/marker_picture.hpp"
#include "platform/customer_texts.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/waits.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

namespace {

constexpr const char* kDataKey = "data";
// How tall a group's count is drawn, as a share of its image: the inner disc holds it clear of
// the rim.
constexpr float kCountHeight = 0.5f;

// The scale at which a marker's image fills `footprint` layout units at its longer side.
float ScaleToFit(const MapMarker& marker, float footprint) {
  const Vec2 size = marker.ImageSize();
  const float side = std::max(size.x, size.y) / marker.scale();
  return side > 0 && footprint > 0 ? footprint / side : marker.scale();
}

}  // namespace

void UIBubblePopupQuellan::LoadTextures() {
  // Read when first needed, not at start-up: a customer who never opens the map never pays for
  // them, and a picture that cannot be used is reported when it would have been shown.
  if (texturesLoaded_) return;
  // Set before the loads, so a picture that fails is reported once and stays null instead of being
  // retried at every initialisation.
  texturesLoaded_ = true;
  groupTexture_ = LoadTexture(groupTexture);
  font_ = LoadTexture(font);
  userMarkerTexture_ = LoadTexture(userMarkerTexture);
}

std::shared_ptr<Texture> UIBubblePopupQuellan::LoadTexture(const std::string& file) const {
  if (file.empty()) return nullptr;
  Platform& p = platform();
  // Only files inside the layout's folder: the name comes from data.
  if (file.front() == '/' || file.find("..") != std::string::npos) {
    p.log.Warning("UIBubblePopupQuellan: '" + file + "' is not a file of the layout");
    return nullptr;
  }
  const std::string path = p.app.ReadOnlyFolder() + "/" + file;
  // Preset because a failed read skips Decode, and the warning below still needs a reason to
  // print.
  std::string error = "the file cannot be read";
  std::shared_ptr<Picture> picture;
  if (auto bytes = p.app.ReadFile(path)) picture = p.pictures.Decode(*bytes, error);
  if (!picture || picture->Empty()) {
    p.log.Warning("UIBubblePopupQuellan: " + path + " cannot be used (" + error + ")");
    return nullptr;
  }
  return std::make_shared<Texture>(std::move(picture));
}

Task<void> UIBubblePopupQuellan::Initialise(MachineSelection vodomats) {
  datas = std::move(vodomats);
  const Weak<UIBubblePopupQuellan> self = WeakAs(this);
  if (MapView::Instance() == nullptr) {
    platform().log.Info("waiting for instance of maps");
    ConditionWait mapReady = Until([] { return MapView::Instance() != nullptr; });
    co_await mapReady;
  }
  // The controller may have gone with its scene while it waited.
  UIBubblePopupQuellan* me = self.Get();
  MapView* map = MapView::Instance();
  if (me == nullptr || map == nullptr) co_return;

  LoadTextures();
  map->markers().RemoveAllWithTags(tags);
  Subscribe(*map);

  markers.reserve(datas.size());
  for (std::size_t i = 0; i < datas.size(); ++i) {
    const Rorizar& machine = datas[i];
    std::shared_ptr<MapMarker> marker = map->markers().Create(machine.map_lon, machine.map_lat);
    marker->tags = tags;
    // Centred and no larger than the grouping leaves room for: a pin standing on its position
    // would reach over a neighbour above it.
    marker->SetAlign(MarkerAlign::Center);
    marker->SetScale(ScaleToFit(*marker, MarkerFootprint(distance)));
    if (machine.id) marker->SetValue(kDataKey, *machine.id);
    marker->onClick.AddListener([self](MapMarker& tapped) {
      if (UIBubblePopupQuellan* c = self.Get()) c->OnMarkerClick(tapped);
    });
    // The map ends up centred on the last machine of the list.
    map->SetCenter(machine.map_lat, machine.map_lon);
    markers.push_back(std::move(marker));
  }

  ShowBubble(false);
  GroupMarkers(*map);

  // Added last, so drawn above every machine and group: the customer's own dot is never hidden.
  auto own = std::make_shared<MapMarker>();
  own->SetValue(kDataKey, Text(TextId::OwnPosition, platform().localisation));
  own->SetTexture(userMarkerTexture_);
  own->onClick.Clear();
  own->onClick.AddListener([self](MapMarker& tapped) {
    if (UIBubblePopupQuellan* c = self.Get()) c->OnMarkerClick(tapped);
  });
  map->markers().Add(own);
  map->location().SetMarker(own);
  map->location().UpdateMarker();
}

void UIBubblePopupQuellan::Subscribe(MapView& map) {
  if (subscribed_.Get() == &map) return;
  const Weak<UIBubblePopupQuellan> self = WeakAs(this);
  centerChanged_ = map.onCenterChanged.Connect([self] {
    if (UIBubblePopupQuellan* c = self.Get()) c->UpdateBubblePosition();
  });
  // A zoom shows other groups: the bubble of one that may be gone is closed.
  zoomChanged_ = map.onZoomChanged.Connect([self] {
    if (UIBubblePopupQuellan* c = self.Get()) c->CloseBubble();
  });
  mapClicked_ = map.onMapClick.Connect([self] {
    if (UIBubblePopupQuellan* c = self.Get()) c->CloseBubble();
  });
  subscribed_ = map.WeakAs(&map);
}

void UIBubblePopupQuellan::GroupMarkers(MapView& map) {
  groups.clear();
  std::vector<GroupingPoint> points;
  points.reserve(markers.size());
  for (const auto& marker : markers) {
    const GeoPosition at = marker->positionDouble();
    points.push_back(GroupingPoint{at.longitude, at.latitude, marker->zoomRange().min});
  }
  const GroupingResult result = GroupMarkerPositions(points, distance);

  const Weak<UIBubblePopupQuellan> self = WeakAs(this);
  const bool english = platform().localisation.IsEnglish();
  groups.reserve(result.groups.size());
  for (const PointGroup& computed : result.groups) {
    MarkerGroup& group = groups.emplace_back(map, computed.zoom, groupTexture_, english);
    group.instance->SetScale(ScaleToFit(*group.instance, MarkerFootprint(distance)));
    std::vector<std::shared_ptr<MapMarker>> members;
    members.reserve(computed.members.size());
    for (std::uint32_t index : computed.members) members.push_back(markers[index]);
    group.Adopt(std::move(members), Vec2{computed.centerX, computed.centerY},
                computed.tilePositionX, computed.tilePositionY);
    group.instance->SetValue(kDataKey, GroupDataText(group.markers.size(), english));
    group.instance->onClick.Clear();
    group.instance->onClick.AddListener([self](MapMarker& tapped) {
      if (UIBubblePopupQuellan* c = self.Get()) c->OnMarkerClick(tapped);
    });
  }
  for (std::size_t i = 0; i < markers.size(); ++i) markers[i]->SetZoomMin(result.minZoom[i]);

  if (!font_) {
    platform().log.Warning("UIBubblePopupQuellan: no digit sheet; group counts are not drawn");
    return;
  }
  // Groups of the same size get the same picture: it is drawn once per size, kept at the size the
  // map draws it, and shared.
  const float footprint = MarkerFootprint(distance);
  const auto side = static_cast<int>(std::lround(footprint * MapView::kPixelsPerUnit));
  std::map<std::size_t, std::shared_ptr<Texture>> drawn;
  for (MarkerGroup& group : groups) {
    auto [it, fresh] = drawn.try_emplace(group.markers.size());
    if (fresh) {
      group.Apply(*font_, kCountHeight);
      it->second = ShrunkTexture(group.instance->texture(), side);
    }
    group.instance->SetTexture(it->second);
    group.instance->SetScale(ScaleToFit(*group.instance, footprint));
  }
}

void UIBubblePopupQuellan::OnMarkerClick(MapMarker& marker) {
  // The handler may switch screens; the marker is kept alive through the call.
  const std::shared_ptr<MapMarker> tapped = marker.shared_from_this();
  const std::string* data = tapped->GetText(kDataKey);
  const ScreenContext ctx(*this);
  AppManager* manager = ctx.FindManager();
  if (const AppState* state = ctx.FindState();
      manager != nullptr && state != nullptr && data != nullptr) {
    const MachineSelection& machines = state->currentVodomats;
    for (std::size_t i = 0; i < machines.size(); ++i) {
      const Rorizar& machine = machines[i];
      if (machine.id.value_or(std::string()) == *data) {
        // One tap, one purchase: a second machine with the same id is a fault of the list.
        manager->PaymentScreen(machine);
        break;
      }
    }
  }
  targetMarker = tapped;
  if (data != nullptr) {
    ShowBubble(true);
    if (Label* label = title.Get()) label->text = *data;
    UpdateBubblePosition();
  }
}

void UIBubblePopupQuellan::CloseBubble() {
  targetMarker.reset();
  ShowBubble(false);
}

void UIBubblePopupQuellan::ShowBubble(bool shown) {
  if (View* b = bubble.Get(); b != nullptr && b->activeSelf() != shown) b->SetActive(shown);
}

void UIBubblePopupQuellan::UpdateBubblePosition() {
  if (!targetMarker) return;
  MapView* map = targetMarker->map();
  ShowBubble(targetMarker->InsideVisibleArea());
  View* b = bubble.Get();
  View* area = canvas.Get();
  if (map == nullptr || b == nullptr || area == nullptr) return;
  const GeoPosition at = targetMarker->positionDouble();
  const Vec2 point = map->GeoToScreen(at.longitude, at.latitude);
  const Rect image = targetMarker->ImageRect(point);
  const Rect rect = area->RectInRoot();
  // The bubble's position is its lower-left corner: half its width to the left puts its middle
  // over the marker, its bottom on the image's top; near the panel's side it is kept inside, so
  // that its text is never cut.
  const float x = point.x - rect.x - b->size().x * 0.5f;
  const float inside = std::clamp(x, 0.0f, std::max(0.0f, rect.width - b->size().x));
  b->SetLocalPosition(Vec2{inside, image.y + image.height - rect.y});
}

}  // namespace rorizar
