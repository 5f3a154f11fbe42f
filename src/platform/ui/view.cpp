/*
 * Keeps the ownership tree of views and carries the lifecycle hooks through it. AddChild,
 * AttachComponent and SetActive run hooks only once the scene has started. Hooks may change the
 * tree during a pass, so the passes that call Awake, OnEnable and OnDisable iterate over weak
 * snapshots and recheck each entry. Destroy ends lifetimes first, then detaches the object and
 * parks it with its scene, so that a hook still running on it does not return into freed memory.
 */
#include "platform/ui/view.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

namespace {

// Handles to the items as they stand now: one destroyed later in the pass yields null instead of a
// dangling pointer, and one added later is not visited.
template <class T>
std::vector<Weak<T>> WeakSnapshot(const std::vector<std::unique_ptr<T>>& items) {
  std::vector<Weak<T>> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(item->GetWeak());
  return out;
}

}  // namespace

View::View(std::string name) : name_(std::move(name)) {}

View::~View() {
  lifetime_.End();
  // Components go before children are torn down, mirroring the destroy order of the hooks.
  components_.clear();
  children_.clear();
}

bool View::Live() const {
  return scene_ != nullptr && scene_->Started() && !Destroyed();
}

bool View::ActiveInHierarchy() const {
  for (const View* v = this; v != nullptr; v = v->parent_) {
    if (!v->activeSelf_) return false;
  }
  return !Destroyed();
}

void View::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Measured before the flag changes: under an inactive parent both readings are false, so the
  // flag is stored but no hook runs.
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  if (scene_ != nullptr) scene_->activationGeneration_++;
  if (!Live()) return;
  const bool now = ActiveInHierarchy();
  if (was == now) return;
  if (now) {
    EnableRecursive();
  } else {
    DisableRecursive();
  }
}

Rect View::RectInRoot() const {
  Vec2 origin;
  for (const View* v = this; v != nullptr; v = v->parent_) origin = origin + v->localPosition_;
  return Rect{origin.x, origin.y, size_.x, size_.y};
}

View& View::AddChild(std::unique_ptr<View> child) {
  View& ref = *child;
  // The subtree joins its parent and scene before any hook runs, so Awake can already reach both.
  child->parent_ = this;
  child->SetSceneRecursive(scene_);
  children_.push_back(std::move(child));
  if (Live()) {
    ref.AwakeRecursive();
    // Awake may have destroyed or deactivated the child; a destroyed one is parked with the scene,
    // so ref still points to an object.
    if (!ref.Destroyed() && ref.ActiveInHierarchy()) ref.EnableRecursive();
  }
  return ref;
}

int View::SiblingIndex() const {
  if (parent_ == nullptr) return 0;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

// Empty segments are skipped, so "a//b" equals "a/b" and an empty path returns this view. There is
// no backtracking: if the first of two children named "a" lacks a "b", "a/b" gives null even when
// the second has one.
View* View::Find(std::string_view path) const {
  const View* at = this;
  while (!path.empty() && at != nullptr) {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (head.empty()) continue;
    const View* next = nullptr;
    for (const auto& child : at->children_) {
      if (child->name_ == head) {
        next = child.get();
        break;
      }
    }
    at = next;
  }
  return const_cast<View*>(at);
}

std::string View::Path() const {
  std::vector<const View*> chain;
  for (const View* v = this; v != nullptr; v = v->parent_) chain.push_back(v);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

void View::AttachComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.view_ = this;
  components_.push_back(std::move(component));
  if (!Live()) return;
  c.awoken_ = true;
  c.Awake();
  if (!c.Destroyed() && !c.enabled_ && ActiveInHierarchy()) {
    c.enabled_ = true;
    c.OnEnable();
  }
}

void View::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

// Awakens components whether or not their view is active, parents before children. The awoken_
// flag is set before the call, so a hook that leads back here cannot awaken the same component
// twice.
void View::AwakeRecursive() {
  for (const auto& weak : WeakSnapshot(components_)) {
    Component* c = weak.Get();
    if (c == nullptr || c->awoken_) continue;
    c->awoken_ = true;
    c->Awake();
  }
  for (const auto& weak : WeakSnapshot(children_)) {
    if (View* child = weak.Get()) child->AwakeRecursive();
  }
}

void View::EnableRecursive() {
  for (const auto& weak : WeakSnapshot(components_)) {
    if (!ActiveInHierarchy()) return;  // a hook switched this view off again
    Component* c = weak.Get();
    if (c == nullptr || !c->awoken_ || c->enabled_) continue;
    c->enabled_ = true;
    c->OnEnable();
  }
  for (const auto& weak : WeakSnapshot(children_)) {
    View* child = weak.Get();
    // ActiveInHierarchy also covers this view, so no child is enabled if the last hook switched it
    // off.
    if (child != nullptr && child->ActiveInHierarchy()) child->EnableRecursive();
  }
}

// Children go first, the reverse of enabling. Only activeSelf_ is tested, because the branch
// already counts as inactive when SetActive calls this.
void View::DisableRecursive() {
  for (const auto& weak : WeakSnapshot(children_)) {
    View* child = weak.Get();
    if (child != nullptr && child->activeSelf_) child->DisableRecursive();
  }
  for (const auto& weak : WeakSnapshot(components_)) {
    Component* c = weak.Get();
    if (c == nullptr || !c->enabled_) continue;
    c->enabled_ = false;
    c->OnDisable();
    c->StopRoutines();
  }
}

void View::DestroyHooksRecursive() {
  for (auto& child : children_) child->DestroyHooksRecursive();
  for (auto& c : components_) {
    if (c->awoken_) c->OnDestroy();
  }
}

// Ends the whole subtree together, so weak handles to descendants also read as gone before the
// memory is freed.
void View::EndLifetimeRecursive() {
  for (auto& child : children_) child->EndLifetimeRecursive();
  for (auto& c : components_) {
    c->StopRoutines();
    c->lifetime_.End();
  }
  lifetime_.End();
}

void Destroy(View& view) {
  if (view.Destroyed()) return;
  // Not only when active in the hierarchy: a view destroyed by a disable hook while its parent is
  // being switched off is already outside the active hierarchy, yet its components were never
  // told. Whatever is still enabled hears OnDisable, so enable and disable always pair up.
  if (view.Live()) view.DisableRecursive();
  if (view.Destroyed()) return;  // a disable hook destroyed it already
  view.EndLifetimeRecursive();
  if (view.scene_ != nullptr) view.scene_->activationGeneration_++;

  std::unique_ptr<View> owned;
  if (View* parent = view.parent_) {
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const auto& c) { return c.get() == &view; });
    if (it != siblings.end()) {
      owned = std::move(*it);
      siblings.erase(it);
    }
  } else if (Scene* scene = view.scene_) {
    owned = scene->DetachRoot(view);
  }
  if (!owned) return;  // not owned by a tree: whoever holds it frees it
  // A scene takes over ownership and OnDestroy is not called here; without one the hooks run now
  // and the view is freed on return.
  if (Scene* scene = owned->scene_) {
    scene->retiredViews_.push_back(std::move(owned));
  } else {
    owned->DestroyHooksRecursive();
  }
}

void Destroy(Component& component) {
  if (component.Destroyed()) return;
  View* view = component.view_;
  if (component.enabled_) {
    component.enabled_ = false;
    component.OnDisable();
  }
  component.StopRoutines();
  component.lifetime_.End();
  if (view == nullptr) return;
  auto& list = view->components_;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
  // Already removed if OnDisable destroyed this same component.
  if (it == list.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  list.erase(it);
  if (Scene* scene = view->scene_) {
    scene->retiredComponents_.push_back(std::move(owned));
  } else if (owned->awoken_) {
    owned->OnDestroy();
  }
}

View& ClearChildren(View& parent) {
  // Destroy erases from the children list, so the pointers are copied before the first call.
  std::vector<View*> children;
  for (const auto& c : parent.children()) children.push_back(c.get());
  for (View* c : children) Destroy(*c);
  return parent;
}

View& Instantiate(const Prefab& prefab, View& parent) {
  // A parent outside any scene borrows the current one; with neither, the program aborts.
  Scene* scene = parent.scene() != nullptr ? parent.scene() : Scene::Current();
  if (scene == nullptr) {
    std::fputs("Instantiate needs a scene\n", stderr);
    std::abort();
  }
  return parent.AddChild(prefab.Build(*scene));
}

}  // namespace rorizar
