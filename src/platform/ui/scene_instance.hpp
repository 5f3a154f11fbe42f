#pragma once

#include <string>
#include <typeindex>

#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// The class-level instance of a controller kind within a scene: the one that claimed it, while it
// lives; otherwise the first one found anywhere in the scene, active or not, which is then kept.
// A look-up only reads the scene: a kind that must stay single settles extra ones as they wake
// (ClaimSceneInstance), so nothing is destroyed behind the back of whoever asked.
template <class T>
T* SceneInstance(Scene& within) {
  Weak<Component>& slot = within.InstanceSlot(std::type_index(typeid(T)));
  if (Component* cached = slot.Get()) return static_cast<T*>(cached);
  for (T* found : within.FindAll<T>()) {
    if (found->Destroyed()) continue;
    slot = found->GetWeak();
    return found;
  }
  return nullptr;
}

template <class T>
T* SceneInstance() {
  Scene* scene = Scene::Current();
  return scene != nullptr ? SceneInstance<T>(*scene) : nullptr;
}

// Makes `self`, as it wakes, the class-level instance of its kind, unless another one is. A second
// one is an error of the layout: it is logged and destroyed before it can take part in anything,
// and the first one stays. True when `self` is the instance.
template <class T>
bool ClaimSceneInstance(T& self) {
  Scene& scene = self.scene();
  Weak<Component>& slot = scene.InstanceSlot(std::type_index(typeid(T)));
  if (Component* held = slot.Get(); held != nullptr && held != &self) {
    scene.platform().log.Error("Too much objects " + std::string(self.TypeName()));
    Destroy(self);
    return false;
  }
  slot = self.GetWeak();
  return true;
}

}  // namespace rorizar
