#include "shell/screen_context.hpp"

#include <stdexcept>
#include <string>

#include "backend/web_handler.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/app_manager.hpp"
#include "shell/app_state.hpp"
#include "shell/machine_catalogue.hpp"
#include "shell/pop_up.hpp"

namespace rorizar {
namespace {

template <class T>
T* Find(Scene* scene, const std::shared_ptr<const bool>& life) {
  if (scene == nullptr || !*life) return nullptr;
  return SceneInstance<T>(*scene);
}

template <class T>
T& Require(Scene* scene, const std::shared_ptr<const bool>& life, const char* what) {
  if (!*life) throw SequenceEnded();
  if (T* found = Find<T>(scene, life)) return *found;
  throw std::runtime_error(std::string("the scene has no ") + what);
}

template <class T>
T* Owned(Scene* scene, const std::shared_ptr<const bool>& life) {
  if (scene == nullptr || !*life) return nullptr;
  return &scene->AppObject<T>();
}

// In a scene what the app owns always exists; only a controller outside any scene has none.
template <class T>
T& RequireOwned(Scene* scene, const std::shared_ptr<const bool>& life, const char* what) {
  if (T* owned = Owned<T>(scene, life)) return *owned;
  if (scene == nullptr)
    throw std::runtime_error(std::string("a controller outside a scene has no ") + what);
  throw SequenceEnded();
}

// A controller outside any scene (one made by hand in a test) sees a scene that has already gone.
std::shared_ptr<const bool> GoneFlag() {
  static const std::shared_ptr<const bool> gone = std::make_shared<const bool>(false);
  return gone;
}

}  // namespace

ScreenContext::ScreenContext(const Component& owner)
    : scene_(owner.InScene() ? &owner.scene() : nullptr),
      sceneLife_(scene_ != nullptr ? scene_->LifeFlag() : GoneFlag()) {}

AppManager* ScreenContext::FindManager() const {
  return Find<AppManager>(scene_, sceneLife_);
}

WebHandler* ScreenContext::FindWeb() const {
  return Owned<WebHandler>(scene_, sceneLife_);
}

PopUp* ScreenContext::FindPopUp() const {
  // The pop-up settles duplicates itself when it wakes; it is only looked up here.
  if (scene_ == nullptr || !*sceneLife_) return nullptr;
  return PopUp::InstanceIn(*scene_);
}

MachineCatalogue* ScreenContext::FindCatalogue() const {
  return Owned<MachineCatalogue>(scene_, sceneLife_);
}

AppState* ScreenContext::FindState() const {
  return Owned<AppState>(scene_, sceneLife_);
}

MachineCatalogue& ScreenContext::Catalogue() const {
  return RequireOwned<MachineCatalogue>(scene_, sceneLife_, "catalogue");
}

AppState& ScreenContext::State() const {
  return RequireOwned<AppState>(scene_, sceneLife_, "shared state");
}

AppManager& ScreenContext::Manager() const {
  return Require<AppManager>(scene_, sceneLife_, "AppManager");
}

WebHandler& ScreenContext::Web() const {
  return RequireOwned<WebHandler>(scene_, sceneLife_, "backend client");
}

}  // namespace rorizar
