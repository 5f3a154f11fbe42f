/*
 * Passes changes in the accessibility mirror on to page elements, spreading the work over several
 * frames when there is much of it. Update computes the changes and queues them in writes_, Write
 * sends what fits its time budget, and Continue resumes with the rest on later frames. Activations
 * come back from the page by key and are turned into focus or a tap through the input router.
 */
#include "platform/web/dom_accessibility.hpp"

#include <emscripten.h>

#include <utility>
#include <vector>

#include "platform/ui/accessibility.hpp"

extern "C" {
// js/library_accessibility.js
void rorizar_a11y_set(const char* key, const char* role, const char* name, const char* value,
                      int enabled, int checked, int inert, float x, float y, float w, float h);
void rorizar_a11y_remove(const char* key);
void rorizar_a11y_order_begin();
void rorizar_a11y_order_add(const char* key);
void rorizar_a11y_order_end();
}

namespace rorizar {

namespace {

// The role name is copied into a string to get a terminated C string. Bounds are only multiplied
// by the scale; no vertical flip takes place here.
void Send(const MirrorNode& node, float scale) {
  const std::string role(RoleName(node.role));
  rorizar_a11y_set(node.key.c_str(), role.c_str(), node.name.c_str(), node.value.c_str(),
                   node.enabled ? 1 : 0, node.checked ? 1 : 0, node.inert ? 1 : 0,
                   node.bounds.x * scale, node.bounds.y * scale, node.bounds.width * scale,
                   node.bounds.height * scale);
}

}  // namespace

void DomAccessibility::Update(const Scene& scene, float scale) {
  const MirrorChanges& changes =
      mirror_.Update(scene, input_.Focused() != nullptr ? &input_.Focused()->view() : nullptr);
  if (scale != scale_) {
    // Every element is placed anew at the new size.
    scale_ = scale;
    // The changes are queued even though all nodes follow, because the list of current nodes can't
    // tell which ones have gone.
    writes_.Take(changes);
    std::vector<std::string> order;
    for (const MirrorNode& node : mirror_.Nodes()) order.push_back(node.key);
    writes_.TakeAll(mirror_.Nodes(), std::move(order));
  } else {
    writes_.Take(changes);
  }
  Write();
}

void DomAccessibility::Continue() {
  if (writes_.Waiting()) Write();
}

void DomAccessibility::Write() {
  // The mirror's share of a frame: what a frame of the desktop takes in all.
  constexpr double kBudgetMs = 2;
  // emscripten_get_now counts milliseconds, so a write starting at 5000 has until 5002.
  const double until = emscripten_get_now() + kBudgetMs;
  const float scale = scale_;
  const MirrorWrites::Sink sink{[scale](const MirrorNode& node) { Send(node, scale); },
                                [](const std::string& key) { rorizar_a11y_remove(key.c_str()); },
                                [](const std::vector<std::string>& order) {
                                  rorizar_a11y_order_begin();
                                  for (const std::string& key : order)
                                    rorizar_a11y_order_add(key.c_str());
                                  rorizar_a11y_order_end();
                                }};
  writes_.Write(sink, [until] { return emscripten_get_now() < until; });
}

// The view is looked up and checked at the moment of activation, since it may have gone or become
// unusable after its element was written. In either case nothing happens.
void DomAccessibility::Activate(const std::string& key) {
  View* view = mirror_.ViewFor(key);
  if (view == nullptr || !Usable(*view)) return;
  if (RoleOf(*view) == AccessibleRole::TextField) {
    input_.Focus(view->GetWeak());
  } else {
    input_.TapView(view->GetWeak());
  }
}

}  // namespace rorizar
