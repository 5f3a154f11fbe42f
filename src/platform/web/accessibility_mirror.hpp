#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/ui/input_router.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// One shown view a screen reader can reach.
struct AccessibleNode {
  enum class Role : std::uint8_t { Button, CheckBox, TextField, Text };
  Role role = Role::Text;
  std::string name;
  bool checked = false;
  bool disabled = false;
  Rect rect;  // root coordinates (layout units, y upward)
  Weak<View> view;

  bool SameAs(const AccessibleNode& o) const {
    return role == o.role && name == o.name && checked == o.checked && disabled == o.disabled &&
           rect == o.rect;
  }
};

// Where the mirror learns what is shown: the roles and names of the shown views, in drawing order.
class AccessibilitySource {
 public:
  virtual ~AccessibilitySource() = default;
  virtual void Collect(const Scene& scene, std::vector<AccessibleNode>& out) = 0;
};

// The view tree read directly: buttons named by their label or the texts they hold, toggles with
// their state, text fields by their label or placeholder, and the labels outside them.
class ViewTreeAccessibility final : public AccessibilitySource {
 public:
  void Collect(const Scene& scene, std::vector<AccessibleNode>& out) override;
};

// The page's mirror of the shown, interactable views: one DOM element each, with its ARIA role
// and name, placed over the view and invisible. Each frame the list is collected again and only
// the entries that changed are sent to the page; activating a mirrored button runs the same tap.
class AccessibilityMirror {
 public:
  AccessibilityMirror(AccessibilitySource& source, InputRouter& input)
      : source_(source), input_(input) {}
  // `scale`: canvas pixels per layout unit.
  void Update(const Scene& scene, float scale);
  void Activate(int index);
  const std::vector<AccessibleNode>& Nodes() const { return shown_; }

 private:
  AccessibilitySource& source_;
  InputRouter& input_;
  std::vector<AccessibleNode> shown_;
  std::vector<AccessibleNode> next_;
  float scale_ = 0;
};

}  // namespace rorizar
