#pragma once

#include <string>
#include <typeindex>

#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// The class-level instance of a controller kind within the current scene: the cached one while
// it lives; otherwise the first found anywhere in the scene, active or not. Extra ones are an
// error of the layout: they are logged and destroyed, the first is kept.
template <class T>
T* SceneInstance(Scene& within) {
  Scene* scene = &within;
  Weak<Component>& slot = scene->InstanceSlot(std::type_index(typeid(T)));
  if (Component* cached = slot.Get()) return static_cast<T*>(cached);
  auto all = scene->FindAll<T>();
  if (all.empty()) return nullptr;
  if (all.size() > 1) {
    scene->platform().log.Error("Too much objects " + std::string(all.front()->TypeName()));
    for (std::size_t i = 1; i < all.size(); ++i) Destroy(*all[i]);
  }
  slot = all.front()->GetWeak();
  return all.front();
}

template <class T>
T* SceneInstance() {
  Scene* scene = Scene::Current();
  return scene != nullptr ? SceneInstance<T>(*scene) : nullptr;
}

}  // namespace rorizar
