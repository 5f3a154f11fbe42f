#pragma once

#include <boost/describe.hpp>
#include <memory>
#include <string>
#include <vector>

#include "backend/records.hpp"
#include "machines/marker_group.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/signal.hpp"
#include "platform/ui/view.hpp"
#include "shell/machine_selection.hpp"

namespace rorizar {

// Puts machines on the map: one marker per machine, one for the customer's own position, and
// for every zoom level from 20 down to 3 a group marker wherever machines lie too close to be
// told apart, with their count drawn into it. Visible-zoom ranges do the switching, so nothing
// is regrouped on zoom. A tap on a machine's marker opens the payment screen; a tap on any
// marker shows a bubble with its text above it at once, the bubble follows the map as it pans
// and closes when it zooms. Markers are drawn no larger than the grouping distance leaves room
// for, so the ones a zoom shows stand clear of each other; the own position is drawn above all.
class UIBubblePopupQuellan final : public Component {
  RORIZAR_COMPONENT(UIBubblePopupQuellan)
 public:
  using MarkerGroup = rorizar::MarkerGroup;

  // The view whose rectangle screen points are converted into; the bubble is its child.
  Weak<View> canvas;
  Weak<View> bubble;
  Weak<Label> title;
  // The machines on the map: the addresses screen's selection itself, not a copy of it.
  MachineSelection datas;
  std::vector<MarkerGroup> groups;
  std::vector<std::shared_ptr<MapMarker>> markers;
  // The images, files of the layout: the group marker's background, the digit sheet (five
  // columns and two rows of digits: 1 to 5 above, 6 to 9 and 0 below) and the own position.
  std::string groupTexture;
  float distance = 0.1171875f;
  std::string font;
  std::string userMarkerTexture;

  // Places the markers for `vodomats`; the caller has removed every marker and cleared the lists.
  Task<void> Initialise(MachineSelection vodomats);

  // Hides the bubble and forgets its marker, as a tap on the map beside the markers does.
  void CloseBubble();

  BOOST_DESCRIBE_CLASS(UIBubblePopupQuellan, (),
                       (canvas, bubble, title, groupTexture, distance, font, userMarkerTexture,
                        CloseBubble),
                       (), ())

  // The marker the bubble belongs to (null when none is wanted).
  const std::shared_ptr<MapMarker>& TargetMarker() const { return targetMarker; }

 private:
  void OnMarkerClick(MapMarker& marker);
  void UpdateBubblePosition();
  void GroupMarkers(MapView& map);
  void Subscribe(MapView& map);
  void ShowBubble(bool shown);
  void LoadTextures();
  std::shared_ptr<Texture> LoadTexture(const std::string& file) const;

  std::shared_ptr<MapMarker> targetMarker;
  std::vector<std::string> tags{"Marker"};
  bool texturesLoaded_ = false;
  std::shared_ptr<Texture> groupTexture_;
  std::shared_ptr<Texture> font_;
  std::shared_ptr<Texture> userMarkerTexture_;
  // The map whose events are subscribed: subscribing once per map gives what subscribing at
  // every initialisation would, without a handler more for every opening of the map.
  Weak<MapView> subscribed_;
  // They end with the controller, so a map that outlives it calls nothing of it.
  Connection centerChanged_;
  Connection zoomChanged_;
  Connection mapClicked_;
};

}  // namespace rorizar
