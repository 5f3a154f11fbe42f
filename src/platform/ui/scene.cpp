/*
 * Owns the roots of the view tree and drives its components: Start wakes and enables them,
 * UpdateComponents walks the tree, and FreeDestroyed runs the last hooks and releases memory.
 * Destroyed views and components wait in the retired lists until then, which lets the update walk
 * hold raw pointers while hooks destroy things; FreeDestroyed must therefore not run inside that
 * walk. roots_ owns the views, while screens_ and overlays_ point into it and fix the drawing
 * order.
 */
#include "platform/ui/scene.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace rorizar {

namespace {
// Live scenes, newest last. Scenes may end in any order; the newest one still alive is current.
std::vector<Scene*>& LiveScenes() {
  static std::vector<Scene*> scenes;
  return scenes;
}
}  // namespace

Scene::Scene(Platform& platform, std::string name) : platform_(platform), name_(std::move(name)) {
  LiveScenes().push_back(this);
}

Scene::~Scene() {
  life_.End();
  instances_.clear();
  // Unloading runs the same hooks as destroying each root: disable, then destroy, then free.
  while (!roots_.empty()) Destroy(*roots_.back());
  FreeDestroyed();
  // Done last, so hooks of the unload still get this scene from Current if it is the newest.
  std::erase(LiveScenes(), this);
}

Scene* Scene::Current() {
  return LiveScenes().empty() ? nullptr : LiveScenes().back();
}

View& Scene::AddRoot(std::unique_ptr<View> root, RootKind kind) {
  View& ref = *root;
  root->parent_ = nullptr;
  root->SetSceneRecursive(this);
  roots_.push_back(std::move(root));
  (kind == RootKind::Screen ? screens_ : overlays_).push_back(&ref);
  // Before Start a new root simply waits. Afterwards it wakes here, and its state is checked again
  // because a wake hook may destroy or deactivate it.
  if (started_) {
    ref.AwakeRecursive();
    if (!ref.Destroyed() && ref.ActiveInHierarchy()) ref.EnableRecursive();
  }
  return ref;
}

std::unique_ptr<View> Scene::DetachRoot(View& root) {
  std::erase(screens_, &root);
  std::erase(overlays_, &root);
  auto it =
      std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &root; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<View> owned = std::move(*it);
  roots_.erase(it);
  return owned;
}

std::vector<View*> Scene::Roots() const {
  std::vector<View*> out = screens_;
  out.insert(out.end(), overlays_.begin(), overlays_.end());
  return out;
}

View* Scene::FindRoot(std::string_view name) const {
  for (const auto& root : roots_) {
    if (root->name() == name) return root.get();
  }
  return nullptr;
}

View* Scene::Find(std::string_view path) const {
  const auto slash = path.find('/');
  // Without a slash the whole path is the root's name; "A/b/c" finds root A and then looks up
  // "b/c" below it.
  View* root = FindRoot(path.substr(0, slash));
  if (root == nullptr || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

void Scene::AddPrefab(PrefabRef prefab) {
  // Copied out because the prefab is moved from in the next call. A prefab of the same name is
  // replaced.
  const std::string name = prefab->Name();
  prefabs_.insert_or_assign(name, std::move(prefab));
}

PrefabRef Scene::FindPrefab(std::string_view name) const {
  auto it = prefabs_.find(name);
  return it == prefabs_.end() ? nullptr : it->second;
}

void Scene::Start() {
  if (started_) return;
  // Set before any hook runs, so a root added by one wakes in AddRoot; the loop below walks a copy
  // of the list and would miss it.
  started_ = true;
  // Every component wakes before any is enabled, so OnEnable may rely on its peers being awake.
  for (View* root : Roots()) root->AwakeRecursive();
  for (View* root : Roots()) {
    if (!root->Destroyed() && root->ActiveInHierarchy()) root->EnableRecursive();
  }
}

void Scene::UpdateComponents() {
  updateStack_.clear();
  const auto roots = Roots();
  // Pushed in reverse so that the first root is popped first. The walk is depth first, each view
  // before its children.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) updateStack_.push_back(*it);
  const std::uint64_t generation = activationGeneration_;
  while (!updateStack_.empty()) {
    View* view = updateStack_.back();
    updateStack_.pop_back();
    // Destroyed views stay allocated until the end of the frame, so the pointer is still good.
    if (view->Destroyed() || !view->activeSelf_) continue;
    // Ancestors were checked on the way down, but a hook may have switched one off since this view
    // was pushed, which its own flag does not show.
    if (activationGeneration_ != generation && !view->ActiveInHierarchy()) continue;
    // Indexed, with the size read each time, because a hook may add components and make the vector
    // reallocate.
    for (std::size_t i = 0; i < view->components_.size(); ++i) {
      Component* c = view->components_[i].get();
      if (c->Destroyed() || !c->enabled_) continue;
      if (!c->started_) {
        c->started_ = true;
        c->Start();
        // Start may have disabled or destroyed its own component. Its started_ flag stays set, so
        // Start does not run again later.
        if (c->Destroyed() || !c->enabled_) continue;
      }
      c->Update();
      if (view->Destroyed() || !view->activeSelf_) break;
    }
    if (view->Destroyed() || !view->activeSelf_) continue;
    // Read after the view's own updates, so children they added are walked in this frame too.
    const auto& children = view->children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      updateStack_.push_back(it->get());
  }
}

void Scene::FreeDestroyed() {
  // OnDestroy may destroy more; keep going until nothing is left.
  while (!retiredViews_.empty() || !retiredComponents_.empty()) {
    std::vector<std::unique_ptr<View>> views;
    // Swapped out so that hooks destroying more add to the members and not to the lists being
    // walked. A batch is freed at the end of its round, after all its hooks.
    views.swap(retiredViews_);
    std::vector<std::unique_ptr<Component>> components;
    components.swap(retiredComponents_);
    for (auto& v : views) v->DestroyHooksRecursive();
    for (auto& c : components) {
      // A component that never woke gets no OnDestroy.
      if (c->awoken_) c->OnDestroy();
    }
  }
}

}  // namespace rorizar
