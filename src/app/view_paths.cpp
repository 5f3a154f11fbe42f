/*
 * Turns the names used in scripts into views of the live scene. A path starting with @ is looked
 * up through the component registry and the controllers or layout bindings in the scene, and may
 * give several candidates, which are narrowed to one by what is on screen. Any other path is
 * followed from a root downward. A failed lookup returns a null view with an error that says which
 * part did not match. The search by text uses the same visual walk and keeps the last match.
 */
#include "app/view_paths.hpp"

#include <vector>

#include "platform/ui/label.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// Whether a tap at the middle of the view reaches it (nothing else lies on top there).
bool ReachableByTap(const Scene& scene, View& view) {
  // Uses the middle of the visible part, so a half-scrolled view is tested where it can be seen: x
  // 10 and width 40 give 30. The hit must be handled by this very view; a tap taken by its parent
  // doesn't count.
  const Rect r = VisibleRect(view);
  return HitTest(scene, Vec2{r.x + r.width / 2, r.y + r.height / 2}).handler == &view;
}

// Among candidates, the one a person would mean: the topmost one that a tap reaches, else the
// topmost shown one, else the first.
View* Prefer(const Scene& scene, const std::vector<View*>& candidates) {
  if (candidates.empty()) return nullptr;
  // A lone candidate is returned even when it is not shown, so callers can't take the result as
  // visible.
  if (candidates.size() == 1) return candidates.front();
  View* top = nullptr;
  View* reachable = nullptr;
  WalkVisualTree(scene, [&](View& v, const VisualState&) {
    for (View* c : candidates) {
      if (c != &v || !ShownOnScreen(v)) continue;
      // Each later match replaces the earlier one, so the choice relies on the walk visiting views
      // from bottom to top.
      top = &v;
      if (ReachableByTap(scene, v)) reachable = &v;
    }
    return true;
  });
  if (reachable != nullptr) return reachable;
  return top != nullptr ? top : candidates.front();
}

std::vector<Component*> ControllersOf(const Scene& scene, std::string_view type) {
  std::vector<Component*> out;
  for (Component* c : scene.FindAll<Component>()) {
    if (c->TypeName() == type) out.push_back(c);
  }
  return out;
}

ViewLookup ByController(const Scene& scene, const ComponentRegistry& registry,
                        std::string_view path) {
  ViewLookup result;
  const auto dot = path.find('.');
  // Position 1 means an empty controller name, and a dot at the end an empty member. For "@A.b"
  // the dot is at 2, which gives "A" and "b". Only the first dot splits, so the member may contain
  // more.
  if (dot == std::string_view::npos || dot == 1 || dot + 1 >= path.size()) {
    result.error = "a controller path is @Controller.field or @Controller.Method";
    return result;
  }
  const std::string type(path.substr(1, dot - 1));
  const std::string member(path.substr(dot + 1));
  const ComponentType* kind = registry.Find(type);
  if (kind == nullptr) {
    result.error = "no component kind '" + type + "'";
    return result;
  }
  // Handlers are tried before reference fields, so a handler hides a field of the same name.
  if (kind->handlers.count(member) != 0) {
    // A handler: the views whose events the layout bound to it.
    const std::string handler = type + "." + member;
    std::vector<View*> bound;
    for (Component* c : scene.FindAll<Component>()) {
      for (const auto& b : c->layoutBindings) {
        if (b.handler == handler) {
          bound.push_back(&c->view());
          // One match is enough; a component with two events on this handler adds its view once.
          break;
        }
      }
    }
    if (bound.empty()) result.error = "no view's event is bound to " + handler;
    result.view = Prefer(scene, bound);
    return result;
  }
  const std::vector<Component*> controllers = ControllersOf(scene, type);
  if (controllers.empty()) {
    result.error = "no " + type + " in the scene";
    return result;
  }
  if (!kind->references) {
    result.error = type + " has no reference fields";
    return result;
  }
  std::vector<View*> targets;
  bool known = false;
  for (Component* c : controllers) {
    for (const auto& [field, target] : kind->references(*c)) {
      if (field != member) continue;
      // Remembers that the field exists even if its target can't be found, so the error can tell a
      // dangling reference from a misspelt name.
      known = true;
      if (View* v = scene.Find(target)) targets.push_back(v);
    }
  }
  if (targets.empty()) {
    const bool isField = kind->fields.count(member) != 0;
    result.error = known || isField ? type + "." + member + " points to no view"
                                    : type + " has no field or handler '" + member + "'";
    return result;
  }
  result.view = Prefer(scene, targets);
  return result;
}

}  // namespace

// The result points into the component, so it must not be kept beyond the component's life.
const std::string* ShownText(const View& view) {
  if (const Label* label = view.GetComponent<Label>()) return &label->text;
  if (const TextInput* input = view.GetComponent<TextInput>()) return &input->text();
  return nullptr;
}

ViewLookup FindViewByPath(const Scene& scene, const ComponentRegistry& registry,
                          std::string_view path) {
  if (!path.empty() && path.front() == '@') return ByController(scene, registry, path);
  ViewLookup result;
  if (path.empty()) {
    result.error = "an empty path";
    return result;
  }
  // This lookup alone decides success; the walk below only words the error.
  result.view = scene.Find(path);
  if (result.view != nullptr) return result;
  // Say how far the path went, which is what one needs to mend a script.
  std::string_view rest = path;
  std::string walked;
  View* at = nullptr;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    View* next = at == nullptr ? scene.FindRoot(name) : at->Find(name);
    if (next == nullptr) {
      result.error = at == nullptr ? "no screen or overlay '" + std::string(name) + "'"
                                   : "'" + walked + "' has no child '" + std::string(name) + "'";
      return result;
    }
    // For "Home/List/Row" without a Row, this has reached "Home/List", and the error names that as
    // the parent lacking the child "Row".
    walked += (walked.empty() ? "" : "/") + std::string(name);
    at = next;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  // Reached when no single step failed, as with a trailing slash: "Home/" leaves an empty rest
  // after Home is found.
  result.error = "no view at '" + std::string(path) + "'";
  return result;
}

View* FindShownText(const Scene& scene, std::string_view text) {
  View* top = nullptr;
  WalkVisualTree(scene, [&](View& v, const VisualState&) {
    if (const std::string* shown = ShownText(v);
        shown != nullptr && *shown == text && ShownOnScreen(v)) {
      // The last match wins, as in Prefer. The comparison is exact, including case and spaces.
      top = &v;
    }
    return true;
  });
  return top;
}

}  // namespace rorizar
