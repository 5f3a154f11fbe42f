#include "platform/web/dom_accessibility.hpp"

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
    for (const MirrorNode& node : mirror_.Nodes()) Send(node, scale);
  } else {
    for (const MirrorNode& node : changes.added) Send(node, scale);
    for (const MirrorNode& node : changes.changed) Send(node, scale);
  }
  for (const std::string& key : changes.removed) rorizar_a11y_remove(key.c_str());
  if (!changes.order.empty()) {
    rorizar_a11y_order_begin();
    for (const std::string& key : changes.order) rorizar_a11y_order_add(key.c_str());
    rorizar_a11y_order_end();
  }
}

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
