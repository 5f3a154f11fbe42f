#include "shell/pop_up.hpp"

#include <typeindex>

#include "platform/platform.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

namespace {

constexpr float kFadeInSeconds = 0.25f;
constexpr float kFadeOutSeconds = 0.35f;
constexpr float kHideSeconds = 0.1f;

Weak<Component>* InstanceSlot(Scene* scene) {
  return scene == nullptr ? nullptr : &scene->InstanceSlot(std::type_index(typeid(PopUp)));
}

}  // namespace

PopUp* PopUp::InstanceIn(Scene& scene) {
  return static_cast<PopUp*>(InstanceSlot(&scene)->Get());
}

bool PopUp::SingletonImplementation() {
  Weak<Component>* slot = InstanceSlot(InScene() ? &scene() : nullptr);
  if (slot == nullptr) return true;
  if (Component* first = slot->Get(); first != nullptr && first != this) {
    Destroy(view());
    return false;
  }
  *slot = GetWeak();
  return true;
}

void PopUp::Awake() {
  if (!SingletonImplementation()) return;

  View& panel = view();
  FadeGroup* group = panel.GetComponent<FadeGroup>();
  if (group == nullptr) {
    platform().log.Warning("PopUp: " + panel.Path() + " has no FadeGroup; one is added");
    group = &panel.AddComponent<FadeGroup>();
  }
  cg = group->WeakAs(group);
  Canvas* ownCanvas = panel.GetComponent<Canvas>();
  if (ownCanvas == nullptr) {
    platform().log.Warning("PopUp: " + panel.Path() + " has no Canvas; one is added");
    ownCanvas = &panel.AddComponent<Canvas>();
  }
  canvas = ownCanvas->WeakAs(ownCanvas);

  Button* button = panel.GetComponent<Button>();
  if (button == nullptr) button = &panel.AddComponent<Button>();
  const Weak<PopUp> self = WeakAs(this);
  button->onClick.AddListener([self] {
    if (PopUp* p = self.Get()) p->HidePopUp();
  });

  HidePopUp();
}

void PopUp::ShowMessage(const std::string& textMessage) {
  ShowMessage(textMessage, defaultTimeToShow);
}

void PopUp::ShowMessage(const std::string& textMessage, float timeToShow) {
  SetMessage(textMessage);
  StartRoutine(ShowPopUp(timeToShow));
}

void PopUp::SetMessage(const std::string& textMessage) {
  // A hide still fading out (a tap, or the hide at creation) would switch the panel off under
  // this message the moment it completes.
  if (hideFade_) {
    if (FadeGroup* group = cg.Get()) group->Kill(*hideFade_);
    hideFade_.reset();
  }
  if (Label* label = message.Get()) label->text = textMessage;
  view().SetActive(true);
  if (Canvas* c = canvas.Get()) c->enabled = true;
}

Task<void> PopUp::ShowPopUp(float timeToWait) {
  // A routine of this component: it ends with the panel, so `this` outlives every resumption.
  const std::uint64_t display = ++displays_;
  if (FadeGroup* group = cg.Get()) group->FadeTo(1, kFadeInSeconds);
  co_await NextFrame();
  co_await Seconds(timeToWait);
  FadeGroup* group = cg.Get();
  if (group == nullptr) co_return;
  const Weak<PopUp> self = WeakAs(this);
  group->FadeTo(0, kFadeOutSeconds, [self, display] {
    PopUp* p = self.Get();
    // A transparent panel left active would still take the next tap meant for what lies under
    // it. A later message owns the panel until its own display ends.
    if (p == nullptr || display != p->displays_) return;
    p->Deactivate();
  });
}

void PopUp::Deactivate() {
  if (Canvas* c = canvas.Get()) c->enabled = false;
  view().SetActive(false);
}

void PopUp::HidePopUp() {
  StopRoutines();
  FadeGroup* group = cg.Get();
  if (group == nullptr) return;
  // The stopped displays' fades go with them; left running, a fade-in would keep raising the
  // opacity of the hidden panel, and the next message would appear at once instead of fading in.
  group->KillAll();
  const Weak<PopUp> self = WeakAs(this);
  hideFade_ = group->FadeTo(0, kHideSeconds, [self] {
    PopUp* p = self.Get();
    if (p == nullptr) return;
    p->hideFade_.reset();
    p->Deactivate();
  });
}

}  // namespace rorizar
