#pragma once

#include <memory>
#include <string>

namespace rorizar {

class View;
class Scene;

// A row template or any other subtree the layout describes once and the screens build many
// times. Building gives a fresh subtree with its components and their bindings, not yet attached.
class Prefab {
 public:
  virtual ~Prefab() = default;
  virtual const std::string& Name() const = 0;
  virtual std::unique_ptr<View> Build(Scene& scene) const = 0;
};

using PrefabRef = std::shared_ptr<const Prefab>;

// Builds `prefab` under `parent`; its components wake (and enable, when `parent` is active)
// before this returns.
View& Instantiate(const Prefab& prefab, View& parent);

}  // namespace rorizar
