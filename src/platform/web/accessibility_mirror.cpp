/*
 * Turns the views on screen into a flat, indexed list and sends the page just the entries that
 * differ from the list before. Update has the source fill next_, compares it with shown_ position
 * by position, then swaps the two. The index is the only link between an entry and its page
 * element, so Activate looks it up in the list left by the latest Update.
 */
#include "platform/web/accessibility_mirror.hpp"

#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

extern "C" {
// js/library_accessibility.js. `role`: 0 button, 1 check box, 2 text field, 3 text.
void rorizar_a11y_set(int index, int role, const char* name, int checked, int disabled, float x,
                      float y, float w, float h);
void rorizar_a11y_trim(int count);
}

namespace rorizar {

namespace {

// The texts of the labels under `view`, in order, joined by spaces.
std::string TextsUnder(const View& view) {
  std::vector<Label*> labels;
  view.GetComponentsInChildren(labels, false);
  std::string out;
  for (const Label* label : labels) {
    if (label->text.empty()) continue;
    if (!out.empty()) out += ' ';
    out += label->text;
  }
  return out;
}

// The search starts at the parent, so a view never counts as its own taker. Collect skips labels
// for which this is true, which keeps a button's caption from being listed again as separate text.
bool InsideTaker(const View& view) {
  for (const View* v = view.parent(); v != nullptr; v = v->parent()) {
    if (TakesTaps(*v)) return true;
  }
  return false;
}

}  // namespace

void ViewTreeAccessibility::Collect(const Scene& scene, std::vector<AccessibleNode>& out) {
  out.clear();
  WalkVisualTree(scene, [&](View& view, const VisualState& state) {
    if (state.alpha <= 0.01f) return true;
    // Only the part inside the clip is reported: a view spanning x 0 to 100 under a clip ending at
    // 60 gets a width of 60, and one wholly outside is left out.
    const Rect visible = Intersect(state.rect, state.clip);
    if (visible.width <= 0 || visible.height <= 0) return true;
    AccessibleNode node;
    node.rect = visible;
    node.view = view.GetWeak();
    // The first matching component decides the role, so a view carrying both a Button and a Label
    // yields one button entry.
    if (const auto* button = view.GetComponent<Button>()) {
      node.role = AccessibleNode::Role::Button;
      node.name = button->label.empty() ? TextsUnder(view) : button->label;
      node.disabled = !button->interactable;
    } else if (const auto* toggle = view.GetComponent<Toggle>()) {
      node.role = AccessibleNode::Role::CheckBox;
      node.name = toggle->label.empty() ? TextsUnder(view) : toggle->label;
      node.checked = toggle->isOn();
      node.disabled = !toggle->interactable;
    } else if (const auto* field = view.GetComponent<TextInput>()) {
      node.role = AccessibleNode::Role::TextField;
      node.name = !field->label.empty() ? field->label : field->placeholder;
      node.disabled = !field->interactable;
    } else if (const auto* label = view.GetComponent<Label>()) {
      if (label->text.empty() || InsideTaker(view)) return true;
      node.role = AccessibleNode::Role::Text;
      node.name = label->text;
    } else {
      return true;
    }
    out.push_back(std::move(node));
    return true;
  });
}

void AccessibilityMirror::Update(const Scene& scene, float scale) {
  source_.Collect(scene, next_);
  // SameAs compares layout units and can't notice a new scale, so a changed scale resends each
  // entry.
  const bool rescaled = scale != scale_;
  scale_ = scale;
  for (std::size_t i = 0; i < next_.size(); ++i) {
    const AccessibleNode& n = next_[i];
    if (!rescaled && i < shown_.size() && shown_[i].SameAs(n)) continue;
    const Rect& r = n.rect;
    rorizar_a11y_set(static_cast<int>(i), static_cast<int>(n.role), n.name.c_str(),
                     n.checked ? 1 : 0, n.disabled ? 1 : 0, r.x * scale,
                     (kLayoutHeight - (r.y + r.height)) * scale, r.width * scale, r.height * scale);
  }
  // With five entries shown before and three now, indices 0 to 2 are compared above and the page
  // is told to keep 3.
  if (next_.size() < shown_.size()) rorizar_a11y_trim(static_cast<int>(next_.size()));
  // Swapped even when nothing was sent: SameAs ignores the weak view reference, and Activate needs
  // the current one.
  shown_.swap(next_);
}

void AccessibilityMirror::Activate(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= shown_.size()) return;
  const AccessibleNode& node = shown_[static_cast<std::size_t>(index)];
  if (node.disabled) return;
  if (node.role == AccessibleNode::Role::TextField) {
    input_.Focus(node.view);
  } else if (node.role != AccessibleNode::Role::Text) {
    input_.TapView(node.view);
  }
}

}  // namespace rorizar
