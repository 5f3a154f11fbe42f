/*
 * Builds a flat list of screen-reader nodes from a scene and works out how it differs from the
 * list before. Collect walks the visual tree, sorts the views it gathers and turns them into
 * nodes; Update runs it, compares the result with nodes_ by key, then replaces nodes_ and views_
 * together. ViewFor depends on that pairing: it finds a key in one and takes the view at the same
 * index of the other.
 */
#include "platform/ui/accessibility_mirror.hpp"

#include <string>
#include <unordered_map>

#include "platform/ui/modal.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// The search starts at the parent, so a dialog is never its own enclosing dialog, and with nested
// dialogs the nearest one wins.
const View* EnclosingDialog(const View& view) {
  for (const View* v = view.parent(); v != nullptr; v = v->parent()) {
    if (v->GetComponent<Modal>() != nullptr) return v;
  }
  return nullptr;
}

}  // namespace

std::vector<MirrorNode> AccessibilityMirror::Collect(const Scene& scene, const View* keyboardFocus,
                                                     std::vector<Weak<View>>* views) {
  const Modal* top = TopmostModal(scene, FocusTrap::Only);
  const View* scope = top != nullptr ? &top->view() : nullptr;
  std::vector<View*> shown;
  WalkVisualTree(scene, [&shown](View& view, const VisualState&) {
    if (RoleOf(view) != AccessibleRole::None && ShownOnScreen(view)) shown.push_back(&view);
    return true;
  });
  SortInReadingOrder(shown);

  std::vector<MirrorNode> nodes;
  nodes.reserve(shown.size());
  std::unordered_map<std::string, int> seen;
  if (views != nullptr) views->clear();
  for (View* view : shown) {
    MirrorNode node;
    node.role = RoleOf(*view);
    node.name = AccessibleName(*view);
    // A text with nothing to say is not read out; a control without a name still is, so that it
    // can be found (and fixed).
    if (node.role == AccessibleRole::Text && node.name.empty()) continue;
    node.key = view->Path();
    // The count is taken on the bare path, before the suffix is added: three rows at "List/Row"
    // become "List/Row", "List/Row#2" and "List/Row#3". Nameless texts were skipped above and use
    // up no number.
    if (const int n = ++seen[node.key]; n > 1) node.key += "#" + std::to_string(n);
    if (const TextInput* field = view->GetComponent<TextInput>()) node.value = field->text();
    if (const Toggle* toggle = view->GetComponent<Toggle>()) node.checked = toggle->isOn();
    const bool control = node.role == AccessibleRole::Button ||
                         node.role == AccessibleRole::Toggle ||
                         node.role == AccessibleRole::TextField;
    node.enabled = !control || Usable(*view);
    node.focused = view == keyboardFocus;
    if (node.role == AccessibleRole::Dialog) {
      // An outer dialog that contains the topmost one stays live, while its own controls outside
      // the topmost one become inert below.
      node.inert = scope != nullptr && view != scope && !WithinView(*scope, *view);
    } else {
      node.inert = (scope != nullptr && !WithinView(*view, *scope)) || !Reachable(scene, *view);
    }
    if (const View* dialog = EnclosingDialog(*view)) node.dialog = dialog->Path();
    const Rect r = VisibleRect(*view);
    // Flips the y axis: in a layout 844 high, a rectangle with y 100 and height 50 has its top
    // edge at 844 - 150 = 694.
    node.bounds = Rect{r.x, kLayoutHeight - (r.y + r.height), r.width, r.height};
    nodes.push_back(std::move(node));
    if (views != nullptr) views->push_back(view->GetWeak());
  }
  return nodes;
}

const MirrorChanges& AccessibilityMirror::Update(const Scene& scene, const View* keyboardFocus) {
  std::vector<Weak<View>> views;
  std::vector<MirrorNode> next = Collect(scene, keyboardFocus, &views);
  changes_ = MirrorChanges{};

  // Both maps hold views into the strings of nodes_ and next, so neither vector may be moved or
  // altered until the comparisons are done.
  std::unordered_map<std::string_view, const MirrorNode*> before;
  before.reserve(nodes_.size());
  for (const MirrorNode& n : nodes_) before.emplace(n.key, &n);
  std::unordered_map<std::string_view, bool> present;
  present.reserve(next.size());
  for (const MirrorNode& n : next) {
    present.emplace(n.key, true);
    auto it = before.find(n.key);
    if (it == before.end()) {
      changes_.added.push_back(n);
    } else if (!(*it->second == n)) {
      changes_.changed.push_back(n);
    }
  }
  for (const MirrorNode& n : nodes_) {
    if (!present.contains(n.key)) changes_.removed.push_back(n.key);
  }
  // Equal sizes can still hide a swap of nodes: going from A, B to A, C is caught at index 1.
  bool reordered = next.size() != nodes_.size();
  for (std::size_t i = 0; !reordered && i < next.size(); ++i) {
    reordered = next[i].key != nodes_[i].key;
  }
  if (reordered) {
    changes_.order.reserve(next.size());
    for (const MirrorNode& n : next) changes_.order.push_back(n.key);
  }
  nodes_ = std::move(next);
  views_ = std::move(views);
  // The returned reference is to changes_, which the next Update overwrites.
  if (!changes_.Empty()) ++version_;
  changes_.version = version_;
  return changes_;
}

View* AccessibilityMirror::ViewFor(const std::string& key) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].key == key) return views_[i].Get();
  }
  return nullptr;
}

}  // namespace rorizar
