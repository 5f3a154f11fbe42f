#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/ui/prefab.hpp"
#include "platform/ui/settings.hpp"
#include "platform/ui/signal.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

struct Platform;

// The loaded screen layout: screen roots in registry order, overlays above them, prefabs, the
// settings, and the class-level instances resolved within it. One scene is current at a time;
// everything resolved through it is forgotten with it.
class Scene {
 public:
  enum class RootKind { Screen, Overlay };

  explicit Scene(Platform& platform, std::string name = "Main");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene* Current();

  Platform& platform() const { return platform_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  const std::string& name() const { return name_; }
  // Cleared the moment unloading begins, before any hook of the unload runs: work that outlives
  // a suspension checks it to tell "the scene is going" from "something is missing".
  std::shared_ptr<const bool> LifeFlag() const { return life_.Flag(); }

  View& AddRoot(std::unique_ptr<View> root, RootKind kind);
  const std::vector<View*>& Screens() const { return screens_; }
  const std::vector<View*>& Overlays() const { return overlays_; }
  // Screens first, then overlays: the drawing order, later ones above.
  std::vector<View*> Roots() const;
  View* FindRoot(std::string_view name) const;
  // "Root/child/grandchild".
  View* Find(std::string_view path) const;

  void AddPrefab(PrefabRef prefab);
  PrefabRef FindPrefab(std::string_view name) const;

  // A screen asks for the keyboard for one of its fields (the code field when the code screen
  // opens); whatever delivers input gives it, in its next input step.
  void RequestFocus(View& field) { onFocusRequested.Emit(field.GetWeak()); }
  Signal<Weak<View>> onFocusRequested;

  // Every component of a kind anywhere in the scene, active or not, in tree order.
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (View* root : Roots()) root->GetComponentsInChildren(out, true);
    return out;
  }

  // Wakes and enables everything loaded so far; later additions wake as they attach.
  void Start();
  bool Started() const { return started_; }
  // The update step of a frame: Start (once) and Update of every active component.
  void UpdateComponents();
  // The destroy step: OnDestroy and freeing of what was destroyed during the frame.
  void FreeDestroyed();
  std::size_t PendingDestroyCount() const {
    return retiredViews_.size() + retiredComponents_.size();
  }

  Weak<Component>& InstanceSlot(std::type_index type) { return instances_[type]; }

  // What the app owns beside the views for as long as this scene stands (the owners of the
  // records several screens share): one of each kind, made from the platform on first use and
  // destroyed after every view of the scene is gone.
  template <class T>
  T& AppObject() {
    std::shared_ptr<void>& slot = appObjects_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(platform_);
    return *static_cast<T*>(slot.get());
  }

 private:
  friend class View;
  friend void Destroy(View& view);
  friend void Destroy(Component& component);
  std::unique_ptr<View> DetachRoot(View& root);

  Platform& platform_;
  // Declared first, so destroyed last: the views' own destroy hooks may still reach them.
  std::map<std::type_index, std::shared_ptr<void>> appObjects_;
  std::string name_;
  Lifetime life_;
  Settings settings_;
  bool started_ = false;
  std::vector<std::unique_ptr<View>> roots_;
  std::vector<View*> screens_;
  std::vector<View*> overlays_;
  std::map<std::string, PrefabRef, std::less<>> prefabs_;
  std::map<std::type_index, Weak<Component>> instances_;
  std::vector<std::unique_ptr<View>> retiredViews_;
  std::vector<std::unique_ptr<Component>> retiredComponents_;
  std::vector<View*> updateStack_;
  // Bumped by every activation change, so the update walk re-checks ancestors only when needed.
  std::uint64_t activationGeneration_ = 0;
};

}  // namespace rorizar
