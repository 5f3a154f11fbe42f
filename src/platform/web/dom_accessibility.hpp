#pragma once

#include <string>

#include "platform/ui/accessibility_mirror.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/scene.hpp"
#include "platform/web/mirror_writes.hpp"

namespace rorizar {

// The accessibility mirror drawn into the page: one invisible DOM element per node, keyed by the
// node's key, with its ARIA role, name and state, laid over the canvas. Only the nodes a drawn
// frame changed are touched, a few milliseconds' worth a frame (MirrorWrites); activating an
// element runs the same tap as the canvas.
class DomAccessibility {
 public:
  explicit DomAccessibility(InputRouter& input) : input_(input) {}
  // After a drawn frame. `scale`: canvas pixels per layout unit.
  void Update(const Scene& scene, float scale);
  // After a frame that drew nothing new: what still waits from earlier ones.
  void Continue();
  void Activate(const std::string& key);

 private:
  InputRouter& input_;
  void Write();

  AccessibilityMirror mirror_;
  MirrorWrites writes_;
  float scale_ = 0;
};

}  // namespace rorizar
