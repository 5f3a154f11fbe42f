#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ui/component.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

class Scene;

// A node of the view tree. The tree owns its views and their components; everything else holds
// weak handles. Destroying a view detaches it at once (no look-up finds it, weak handles see it
// gone) and frees it at the end of the frame.
class View {
 public:
  explicit View(std::string name);
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View();

  const std::string& name() const { return name_; }
  View* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  bool Destroyed() const { return !lifetime_.Alive(); }
  Weak<View> GetWeak() { return Weak<View>(this, lifetime_.Flag()); }

  bool activeSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  Vec2 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec2 p) { localPosition_ = p; }
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  // This view's rectangle in the coordinates of its screen or overlay root.
  Rect RectInRoot() const;

  const std::vector<std::unique_ptr<View>>& children() const { return children_; }
  View& AddChild(std::unique_ptr<View> child);
  View& AddChild(std::string name) { return AddChild(std::make_unique<View>(std::move(name))); }
  int SiblingIndex() const;

  // Looks a descendant up by "a/b/c" (names of live children, first match at each step).
  View* Find(std::string_view path) const;
  // The path from the root of its tree ("LoginScreen/Phone/Input").
  std::string Path() const;

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->Destroyed()) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf_) return;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->Destroyed()) out.push_back(t);
    }
    for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  friend void Destroy(View& view);
  friend void Destroy(Component& component);

  void AttachComponent(std::unique_ptr<Component> component);
  void SetSceneRecursive(Scene* scene);
  // Lifecycle propagation; always over snapshots, so hooks may change the tree.
  void AwakeRecursive();
  void EnableRecursive();
  void DisableRecursive();
  void DestroyHooksRecursive();
  void EndLifetimeRecursive();
  bool Live() const;

  std::string name_;
  View* parent_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  Vec2 localPosition_;
  Vec2 size_;
  std::vector<std::unique_ptr<View>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Lifetime lifetime_;
};

// Deferred destruction of a view with its subtree, or of one component.
void Destroy(View& view);
void Destroy(Component& component);
// Destroys every child of `parent` and returns it.
View& ClearChildren(View& parent);

}  // namespace rorizar
