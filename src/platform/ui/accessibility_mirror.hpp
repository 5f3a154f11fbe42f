#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/accessibility.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// The accessibility mirror: a flat, portable model of what a screen reader should find on the
// screen, for a platform layer to draw in its own accessibility system (the browser build keeps
// one DOM element per node, with the node's ARIA role, name and state, laid over the canvas).
//
// Once per drawn frame the platform calls `Update`; it walks the tree, and only when something a
// reader could notice changed does the version move and the returned change list hold the nodes
// that were added, changed or removed. A frame that changed nothing costs the walk and nothing
// else, and the platform touches no element.
//
// A node is keyed by the view's path ("PaymentScreen/Buy"), stable while the view lives, so the
// platform can name its elements by it; rows built from one template share a path, and the
// second and later of them get "#2", "#3"... in reading order. An activation of a node (a tap on
// its DOM button) goes back through `ViewFor(key)` to `InputRouter::TapView`, which runs the same
// handler as a tap on the canvas.
struct MirrorNode {
  std::string key;  // the view's path, made unique
  AccessibleRole role = AccessibleRole::None;
  std::string name;
  std::string value;     // a field's text
  bool enabled = true;   // a control that takes input now
  bool checked = false;  // a toggle's state
  bool focused = false;  // has keyboard focus
  // Covered by a pop-up or outside the topmost dialog: present but not reachable now (the DOM
  // marks it inert).
  bool inert = false;
  // The enclosing shown dialog's key; empty outside any.
  std::string dialog;
  // In layout units (the screen is 390 x 844) from the TOP-left corner of the screen, y
  // downward, as a page lays elements out; the toolkit's own rectangles have y upward.
  Rect bounds;

  friend bool operator==(const MirrorNode&, const MirrorNode&) = default;
};

struct MirrorChanges {
  std::uint64_t version = 0;        // the mirror's version after this update
  std::vector<MirrorNode> added;    // new keys
  std::vector<MirrorNode> changed;  // keys already present, with a new value of any field
  std::vector<std::string> removed;
  // The full reading order of keys, given only when it changed (also when nodes came or went).
  std::vector<std::string> order;
  bool Empty() const {
    return added.empty() && changed.empty() && removed.empty() && order.empty();
  }
};

class AccessibilityMirror {
 public:
  // Reads the tree as it is now. `keyboardFocus`: the view with the focus ring or the keyboard,
  // or null.
  const MirrorChanges& Update(const Scene& scene, const View* keyboardFocus);

  // The nodes as of the last update, in reading order.
  const std::vector<MirrorNode>& Nodes() const { return nodes_; }
  std::uint64_t Version() const { return version_; }

  // The view a node of the last update stands for; null when it is gone since.
  View* ViewFor(const std::string& key) const;

  // Every shown node of the tree in reading order, as Update sees it; no state kept. `views`,
  // when given, receives the view of each node.
  static std::vector<MirrorNode> Collect(const Scene& scene, const View* keyboardFocus,
                                         std::vector<Weak<View>>* views = nullptr);

 private:
  std::vector<MirrorNode> nodes_;
  std::vector<Weak<View>> views_;  // of each node, in the same order
  std::uint64_t version_ = 0;
  MirrorChanges changes_;
};

}  // namespace rorizar
