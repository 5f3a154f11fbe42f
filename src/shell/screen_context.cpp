#include "shell/screen_context.hpp"

#include <stdexcept>
#include <string>

#include "backend/web_handler.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/scene_instance.hpp"
#include "shell/app_manager.hpp"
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

// A controller outside any scene (one made by hand in a test) sees a scene that has already gone.
std::shared_ptr<const bool> GoneFlag() {
  static const std::shared_ptr<const bool> gone = std::make_shared<const bool>(false);
  return gone;
}

}  // namespace

ScreenContext::ScreenContext(const Component& owner)
    : scene_(owner.InScene() ? &owner.scene() : nullptr),
      sceneLife_(scene_ != nullptr ? scene_->LifeFlag() : GoneFlag()) {}

bool ScreenContext::Ready() const {
  return FindManager() != nullptr && FindWeb() != nullptr;
}

AppManager* ScreenContext::FindManager() const {
  return Find<AppManager>(scene_, sceneLife_);
}

WebHandler* ScreenContext::FindWeb() const {
  if (scene_ == nullptr || !*sceneLife_) return nullptr;
  return &scene_->AppObject<WebHandler>();
}

PopUp* ScreenContext::FindPopUp() const {
  // The pop-up settles duplicates itself when it wakes; it is only looked up here.
  if (scene_ == nullptr || !*sceneLife_) return nullptr;
  return PopUp::InstanceIn(*scene_);
}

MachineCatalogue* ScreenContext::FindCatalogue() const {
  if (scene_ == nullptr || !*sceneLife_) return nullptr;
  return &scene_->AppObject<MachineCatalogue>();
}

MachineCatalogue& ScreenContext::Catalogue() const {
  if (MachineCatalogue* catalogue = FindCatalogue()) return *catalogue;
  // Only a controller outside any scene has none; in a scene the catalogue always exists.
  if (scene_ == nullptr) throw std::runtime_error("a controller outside a scene has no catalogue");
  throw SequenceEnded();
}

AppManager& ScreenContext::Manager() const {
  return Require<AppManager>(scene_, sceneLife_, "AppManager");
}

WebHandler& ScreenContext::Web() const {
  if (WebHandler* web = FindWeb()) return *web;
  if (scene_ == nullptr) throw std::runtime_error("a controller outside a scene has no backend");
  throw SequenceEnded();
}

ConditionWait ScreenContext::UntilReady() const {
  // A copy in the wait: the context the caller holds may end before the wait does.
  return Until([self = *this] { return self.SceneGoing() || self.Ready(); });
}

}  // namespace rorizar
