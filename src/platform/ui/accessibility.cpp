/*
 * Derives what assistive technology and keyboard focus need from the view tree alone, keeping no
 * state of its own. A view's components decide its role, and the role decides where its name is
 * looked for, from an explicit label down to nearby captions. Focus order comes from a walk of the
 * scene that keeps controls which are usable, shown and hit by a tap at their centre, then sorts
 * them by position. While a focus-trapping modal is up, the walk is narrowed to it.
 */
#include "platform/ui/accessibility.hpp"

#include <algorithm>

#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

bool IsControl(const View& view) {
  return view.GetComponent<Button>() != nullptr || view.GetComponent<Toggle>() != nullptr ||
         view.GetComponent<TextInput>() != nullptr;
}

bool InsideControl(const View& view) {
  // Starts at the parent, so a control does not count as being inside itself.
  for (const View* p = view.parent(); p != nullptr; p = p->parent()) {
    if (IsControl(*p)) return true;
  }
  return false;
}

// Line breaks and runs of spaces read as one space: a name is one line.
void AppendWords(std::string& out, std::string_view text) {
  // A pending space is written only before a further character, so trailing blanks vanish and
  // successive calls are joined by one space: "Add" followed by " to\n cart " gives "Add to cart".
  bool space = !out.empty();
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
}

void LabelTexts(const View& view, std::string& out) {
  // An inactive view silences its whole subtree, not just its own label.
  if (!view.activeSelf()) return;
  if (const Label* label = view.GetComponent<Label>()) AppendWords(out, label->text);
  for (const auto& child : view.children()) LabelTexts(*child, out);
}

// The captions next to a control that shows no text of its own.
std::string LabelsBeside(const View& view) {
  std::string out;
  const View* parent = view.parent();
  if (parent == nullptr) return out;
  for (const auto& sibling : parent->children()) {
    if (sibling.get() == &view || !sibling->activeSelf()) continue;
    // Only a label on the sibling itself counts; labels deeper inside a sibling are not searched.
    if (const Label* label = sibling->GetComponent<Label>()) AppendWords(out, label->text);
  }
  return out;
}

std::string Words(std::string_view text) {
  std::string out;
  AppendWords(out, text);
  return out;
}

}  // namespace

bool WithinView(const View& view, const View& root) {
  for (const View* v = &view; v != nullptr; v = v->parent()) {
    if (v == &root) return true;
  }
  return false;
}

std::string_view RoleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::None:
      return "";
    case AccessibleRole::Button:
      return "button";
    case AccessibleRole::Toggle:
      return "checkbox";
    case AccessibleRole::TextField:
      return "textbox";
    case AccessibleRole::Dialog:
      return "dialog";
    case AccessibleRole::Text:
      return "text";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "";
}

// The order of the tests is the precedence. AccessibleName relies on it too: it dereferences the
// component belonging to the returned role without a null check.
AccessibleRole RoleOf(const View& view) {
  if (view.GetComponent<Button>() != nullptr) return AccessibleRole::Button;
  if (view.GetComponent<Toggle>() != nullptr) return AccessibleRole::Toggle;
  if (view.GetComponent<TextInput>() != nullptr) return AccessibleRole::TextField;
  if (view.GetComponent<Modal>() != nullptr) return AccessibleRole::Dialog;
  if (view.GetComponent<Label>() != nullptr && !InsideControl(view)) return AccessibleRole::Text;
  return AccessibleRole::None;
}

std::string AccessibleName(const View& view) {
  std::string name;
  switch (RoleOf(view)) {
    case AccessibleRole::None:
      break;
    case AccessibleRole::Button:
      name = Words(view.GetComponent<Button>()->label);
      if (name.empty()) LabelTexts(view, name);
      break;
    case AccessibleRole::Toggle:
      name = Words(view.GetComponent<Toggle>()->label);
      if (name.empty()) LabelTexts(view, name);
      if (name.empty()) name = LabelsBeside(view);
      break;
    case AccessibleRole::TextField: {
      const TextInput* field = view.GetComponent<TextInput>();
      name = Words(field->label);
      if (name.empty()) name = Words(field->placeholder);
      if (name.empty()) name = LabelsBeside(view);
      break;
    }
    case AccessibleRole::Dialog:
      name = Words(view.GetComponent<Modal>()->label);
      if (name.empty()) LabelTexts(view, name);
      break;
    case AccessibleRole::Text:
      name = Words(view.GetComponent<Label>()->text);
      break;
  }
  return name;
}

// The first component found decides alone: a view with a disabled Button and an enabled Toggle is
// not usable. A view with no control is never usable.
bool Usable(const View& view) {
  if (const Button* b = view.GetComponent<Button>())
    return b->interactable && b->ActiveAndEnabled();
  if (const Toggle* t = view.GetComponent<Toggle>())
    return t->interactable && t->ActiveAndEnabled();
  if (const TextInput* f = view.GetComponent<TextInput>()) {
    return f->interactable && f->ActiveAndEnabled();
  }
  return false;
}

bool Reachable(const Scene& scene, const View& view) {
  const Rect r = VisibleRect(view);
  if (r.width <= 0 || r.height <= 0) return false;
  // Only the centre of the visible part is probed: a visible rect with x 10 and width 40 is tested
  // at x 30. A control covered just there counts as unreachable even if its edges show.
  const HitResult hit = HitTest(scene, Vec2{r.x + r.width / 2, r.y + r.height / 2});
  if (IsControl(view)) return hit.handler == &view;
  // A text catches no taps itself: what does is its own backing, or nothing at all.
  return hit.hit == nullptr || WithinView(view, *hit.hit) || WithinView(*hit.hit, view);
}

// Works in two passes, by top edge and then by x within each row. A single comparator could not do
// both, because sharing a row is not transitive: A may share one with B and B with C, but not A
// with C.
void SortInReadingOrder(std::vector<View*>& views) {
  struct Placed {
    View* view;
    Rect rect;
    float Top() const { return rect.y + rect.height; }
    float Middle() const { return rect.y + rect.height / 2; }
  };
  std::vector<Placed> placed;
  placed.reserve(views.size());
  for (View* v : views) placed.push_back({v, v->RectInRoot()});
  // y grows upward: the top of the screen is the largest y.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.Top() > b.Top(); });
  views.clear();
  std::size_t row = 0;
  while (row < placed.size()) {
    // Each candidate is compared with the row's first view, not its neighbour, so a staircase of
    // overlapping views cannot drift into one row. The reference names a slot, which the sort by x
    // may refill, so it is read only before that sort.
    const Placed& first = placed[row];
    std::size_t end = row + 1;
    while (end < placed.size()) {
      const Placed& next = placed[end];
      // Example: a view at y 105, height 30, spans 105 to 135 with middle 120; one at y 100,
      // height 20, spans 100 to 120 with middle 110. Each middle lies in the other's span, bounds
      // included, so they share a row.
      const bool nextInFirst = next.Middle() >= first.rect.y && next.Middle() <= first.Top();
      const bool firstInNext = first.Middle() >= next.rect.y && first.Middle() <= next.Top();
      // Both ways: a tall panel beside a short button does not make one row of the screen.
      if (!nextInFirst || !firstInNext) break;
      ++end;
    }
    std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(row),
                     placed.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Placed& a, const Placed& b) { return a.rect.x < b.rect.x; });
    for (std::size_t i = row; i < end; ++i) views.push_back(placed[i].view);
    row = end;
  }
}

std::vector<View*> FocusOrder(const Scene& scene) {
  const Modal* modal = TopmostModal(scene, FocusTrap::Only);
  const View* scope = modal != nullptr ? &modal->view() : nullptr;
  std::vector<View*> out;
  WalkVisualTree(scene, [&](View& view, const VisualState&) {
    // Views on the path above the dialog pass as well as those under it, since the dialog is
    // reached through its ancestors.
    if (scope != nullptr && !WithinView(view, *scope) && !WithinView(*scope, view)) return false;
    // The tests short-circuit, so the hit test in Reachable runs only for controls that are
    // already usable and shown.
    if (IsControl(view) && Usable(view) && ShownOnScreen(view) && Reachable(scene, view)) {
      out.push_back(&view);
    }
    return true;
  });
  // Both sorts are stable, so controls at the same position keep the order in which the walk met
  // them.
  SortInReadingOrder(out);
  return out;
}

}  // namespace rorizar
