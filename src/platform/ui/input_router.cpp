#include "platform/ui/input_router.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/runtime.hpp"
#include "platform/ui/accessibility.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

TextInput* InputRouter::Focused() const {
  TextInput* field = focused_.Get();
  // A field that was hidden or switched off meanwhile has lost the keyboard.
  if (field == nullptr || !field->ActiveAndEnabled() || !field->interactable) {
    focused_ = Weak<TextInput>();
    return nullptr;
  }
  return field;
}

std::size_t InputRouter::Caret() const {
  const TextInput* field = Focused();
  if (field == nullptr) return 0;
  // Code may rewrite the field's text at any time; the caret never points past it.
  return std::min(caret_, Utf8Length(field->text()));
}

View* InputRouter::KeyboardFocus() const {
  View* view = ring_.Get();
  if (view != nullptr && (!ShownOnScreen(*view) || !Usable(*view))) {
    // Gone with its pop-up: back to the control the customer left for it.
    view = ringBeforePopUp_.Get();
    ring_ = ringBeforePopUp_;
    ringBeforePopUp_ = Weak<View>();
    if (view != nullptr && (!ShownOnScreen(*view) || !Usable(*view))) {
      ring_ = Weak<View>();
      view = nullptr;
    }
  }
  if (view == nullptr) return nullptr;
  // Under a pop-up it is kept, unringed, for when the pop-up closes.
  return Reachable(scene_, *view) ? view : nullptr;
}

UiState InputRouter::State() const {
  UiState state;
  state.focused = Focused();
  state.caret = Caret();
  state.focusRing = KeyboardFocus();
  if (down_ && !dragging_) {
    if (View* v = pressed_.Get(); v != nullptr && v->GetComponent<Button>() != nullptr) {
      state.pressed = v;
    }
  }
  return state;
}

void InputRouter::PointerDown(Vec2 point) {
  input_.Post([this, point] { Down(point); });
}
void InputRouter::PointerMove(Vec2 point) {
  input_.Post([this, point] { Move(point); });
}
void InputRouter::PointerUp(Vec2 point) {
  input_.Post([this, point] { Up(point); });
}

namespace {

// Moves what a scroller shows by the pointer's travel: content follows the finger. False when
// nothing moved (the content is at its end that way).
bool ScrollWith(View& scroller, Vec2 travel) {
  if (auto* list = scroller.GetComponent<RecyclingList>()) {
    // Pulling a list up (y grows) brings later rows into view.
    const float before = list->ScrollOffset();
    list->ScrollBy(travel.y);
    return list->ScrollOffset() != before;
  }
  if (auto* view = scroller.GetComponent<ScrollView>()) {
    const Vec2 moved = view->ScrollBy(travel);
    return moved.x != 0 || moved.y != 0;
  }
  return false;
}

// The frame's time; input delivered outside a frame (no runtime) never flings.
double FrameTime() {
  const Runtime* runtime = Runtime::TryCurrent();
  return runtime != nullptr ? runtime->Time() : 0;
}

// The map the pointer is on: the topmost view under it is the map itself, not a control above.
Weak<MapView> MapUnder(const HitResult& hit) {
  if (hit.hit == nullptr) return {};
  MapView* map = hit.hit->GetComponent<MapView>();
  return map != nullptr ? map->WeakAs(map) : Weak<MapView>();
}

}  // namespace

void InputRouter::Wheel(Vec2 point, float steps) {
  input_.Post([this, point, steps] {
    const HitResult hit = HitTest(scene_, point);
    if (MapView* map = MapUnder(hit).Get()) {
      ZoomBySteps(*map, steps);
      return;
    }
    View* v = hit.scroller;
    if (v == nullptr) return;
    const auto* view = v->GetComponent<ScrollView>();
    // A wheel turn towards the end brings later content in: up for lists, left for a strip.
    if (view != nullptr && !view->vertical) {
      ScrollWith(*v, {-steps * kWheelStep, 0});
    } else {
      ScrollWith(*v, {0, steps * kWheelStep});
    }
  });
}

void InputRouter::Pinch(Vec2 point, float steps) {
  input_.Post([this, point, steps] {
    if (MapView* map = MapUnder(HitTest(scene_, point)).Get()) ZoomBySteps(*map, steps);
  });
}

void InputRouter::ZoomBySteps(MapView& map, float steps) {
  // Turning the wheel away from oneself (or spreading two fingers) zooms in, as on every map.
  wheelSteps_ += steps;
  for (; wheelSteps_ >= 1; wheelSteps_ -= 1) map.ZoomOut();
  for (; wheelSteps_ <= -1; wheelSteps_ += 1) map.ZoomIn();
}

void InputRouter::Text(const std::string& text) {
  for (std::string& character : Utf8Characters(text)) {
    input_.Post([this, character = std::move(character)] { TypeNow(character); });
  }
}

void InputRouter::Edit(EditKey key) {
  input_.Post([this, key] { EditNow(key); });
}

void InputRouter::PressKey(Key key) {
  input_.PostKey(key);
}

void InputRouter::Navigate(NavigationKey key) {
  input_.Post([this, key] { NavigateNow(key); });
}

void InputRouter::TapView(Weak<View> view) {
  input_.Post([this, view] {
    if (View* v = view.Get(); v != nullptr && v->ActiveInHierarchy()) Activate(*v);
  });
}

void InputRouter::Focus(Weak<View> field) {
  input_.Post([this, field] {
    View* v = field.Get();
    TextInput* input = v != nullptr ? v->GetComponent<TextInput>() : nullptr;
    if (input != nullptr) FocusNow(input);
  });
}

void InputRouter::Blur() {
  input_.Post([this] { BlurNow(); });
}

void InputRouter::Down(Vec2 point) {
  const HitResult hit = HitTest(scene_, point);
  ring_ = Weak<View>();
  ringBeforePopUp_ = Weak<View>();
  down_ = true;
  dragging_ = false;
  downAt_ = point;
  lastAt_ = point;
  pressed_ = hit.handler != nullptr ? hit.handler->GetWeak() : Weak<View>();
  scroller_ = hit.scroller != nullptr ? hit.scroller->GetWeak() : Weak<View>();
  map_ = MapUnder(hit);
  if (map_) scroller_ = Weak<View>();
  // A finger on a flinging list stops it, as on a phone.
  ++flingGeneration_;
  fling_.Begin(FrameTime(), point);
}

void InputRouter::Move(Vec2 point) {
  if (!down_) return;
  if (!dragging_) {
    const float dx = point.x - downAt_.x;
    const float dy = point.y - downAt_.y;
    if ((scroller_ || map_) && std::hypot(dx, dy) > kDragThreshold) {
      dragging_ = true;
      pressed_ = Weak<View>();
    }
  }
  if (dragging_) {
    if (MapView* map = map_.Get()) {
      map->Pan(point - lastAt_);
    } else if (View* v = scroller_.Get()) {
      ScrollWith(*v, point - lastAt_);
    }
  }
  fling_.Track(FrameTime(), point);
  lastAt_ = point;
}

void InputRouter::Up(Vec2 point) {
  if (!down_) return;
  down_ = false;
  const bool wasDrag = dragging_;
  dragging_ = false;
  View* pressed = pressed_.Get();
  pressed_ = Weak<View>();
  Weak<View> scroller = scroller_;
  scroller_ = Weak<View>();
  Weak<MapView> map = map_;
  map_ = Weak<MapView>();
  if (wasDrag) {
    // A lift where the last move was adds no sample: it would read as the finger stopping.
    if (!(point == lastAt_)) fling_.Track(FrameTime(), point);
    if (fling_.Release(FrameTime())) {
      flung_ = scroller;
      flungMap_ = map;
      const unsigned generation = ++flingGeneration_;
      input_.Post([this, generation] { FlingStep(generation); });
    }
    return;
  }
  // A tap counts where the pointer went down and came up on the same element, as on a phone.
  const HitResult hit = HitTest(scene_, point);
  if (map && MapUnder(hit).Get() == map.Get()) {
    BlurNow();
    if (MapView* m = map.Get()) m->Tap(point);
    return;
  }
  if (pressed != nullptr && hit.handler == pressed) {
    Activate(*pressed);
  } else if (hit.handler == nullptr) {
    BlurNow();
  }
}

void InputRouter::FlingStep(unsigned generation) {
  if (generation != flingGeneration_) return;
  const Vec2 travel = fling_.Step(FrameTime());
  bool moved = false;
  if (MapView* map = flungMap_.Get()) {
    map->Pan(travel);
    moved = true;
  } else if (View* v = flung_.Get(); v != nullptr && v->ActiveInHierarchy()) {
    moved = ScrollWith(*v, travel) || (travel.x == 0 && travel.y == 0);
  }
  // Stopped by its own slowing, by the content's end, or by the content going away.
  if (!moved) fling_.Stop();
  if (fling_.Active()) input_.Post([this, generation] { FlingStep(generation); });
}

void InputRouter::Activate(View& view) {
  Weak<View> guard = view.GetWeak();
  if (auto* input = view.GetComponent<TextInput>()) {
    FocusNow(input);
    return;
  }
  // Leaving a field ends its edit before the tap acts, the way a phone's keyboard closes first.
  BlurNow();
  View* v = guard.Get();
  if (v == nullptr) return;
  if (auto* button = v->GetComponent<Button>()) {
    button->Click();
  } else if (auto* toggle = v->GetComponent<Toggle>()) {
    toggle->Tap();
  }
}

void InputRouter::FocusNow(TextInput* field) {
  if (field == focused_.Get()) {
    caret_ = Utf8Length(field->text());
    return;
  }
  BlurNow();
  if (!field->interactable || !field->ActiveAndEnabled()) return;
  focused_ = field->WeakAs(field);
  caret_ = Utf8Length(field->text());
}

void InputRouter::BlurNow() {
  const bool edited = !passingThrough_;
  passingThrough_ = false;
  TextInput* field = focused_.Get();
  focused_ = Weak<TextInput>();
  caret_ = 0;
  if (edited && field != nullptr && field->ActiveAndEnabled()) field->EndEdit();
}

void InputRouter::TypeNow(const std::string& character) {
  TextInput* field = Focused();
  if (field == nullptr) return;
  passingThrough_ = false;
  const std::size_t at = Caret();
  const std::size_t before = Utf8Length(field->text());
  if (!field->InsertCharacter(at, character)) return;
  // A change handler may rewrite the text (formatting); the caret follows the typed character
  // when the text grew by it, and goes to the end otherwise.
  if (TextInput* still = Focused()) {
    const std::size_t after = Utf8Length(still->text());
    caret_ = after == before + 1 ? at + 1 : after;
  }
}

void InputRouter::EditNow(EditKey key) {
  TextInput* field = Focused();
  if (field == nullptr) return;
  passingThrough_ = false;
  const std::size_t length = Utf8Length(field->text());
  const std::size_t at = Caret();
  switch (key) {
    case EditKey::Backspace:
      if (at > 0 && field->DeleteCharacter(at - 1)) caret_ = at - 1;
      break;
    case EditKey::Delete:
      field->DeleteCharacter(at);
      break;
    case EditKey::Left:
      caret_ = at > 0 ? at - 1 : 0;
      break;
    case EditKey::Right:
      caret_ = std::min(length, at + 1);
      break;
    case EditKey::Home:
      caret_ = 0;
      break;
    case EditKey::End:
      caret_ = length;
      break;
    case EditKey::Enter:
      BlurNow();
      break;
  }
}

namespace {

// The list, scroll view or picker the arrows move within: the nearest one above the view.
View* GroupOf(View& view) {
  for (View* v = view.parent(); v != nullptr; v = v->parent()) {
    if (Scrolls(*v) || v->GetComponent<Modal>() != nullptr) return v;
  }
  return nullptr;
}

std::vector<View*> FocusOrderWithin(const Scene& scene, const View& group) {
  std::vector<View*> order = FocusOrder(scene);
  std::erase_if(order, [&group](View* v) { return !WithinView(*v, group); });
  return order;
}

bool ScrollsHorizontally(const View& view) {
  const auto* strip = view.GetComponent<ScrollView>();
  return strip != nullptr && strip->horizontal && !strip->vertical;
}

}  // namespace

void InputRouter::SetRing(View* view) {
  View* before = ring_.Get();
  if (before != nullptr && view != nullptr) {
    const Modal* modal = TopmostModal(scene_, FocusTrap::Only);
    if (modal != nullptr && WithinView(*view, modal->view()) &&
        !WithinView(*before, modal->view())) {
      ringBeforePopUp_ = ring_;
    }
  }
  ring_ = view != nullptr ? view->GetWeak() : Weak<View>();
  // A field with focus takes the typing; leaving one ends its edit, as a tap elsewhere does.
  if (view != nullptr) {
    if (auto* field = view->GetComponent<TextInput>()) {
      FocusNow(field);
      passingThrough_ = focused_.Get() == field;
      return;
    }
  }
  BlurNow();
}

void InputRouter::MoveFocus(int step) {
  const std::vector<View*> order = FocusOrder(scene_);
  // Nothing to reach (a loading sign covers the screen): the ring stays for when it goes.
  if (order.empty()) return;
  View* current = KeyboardFocus();
  if (current == nullptr && Focused() != nullptr) current = &Focused()->view();
  const auto at = std::find(order.begin(), order.end(), current);
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  std::ptrdiff_t next = 0;
  if (at == order.end()) {
    next = step > 0 ? 0 : count - 1;
  } else {
    next = ((at - order.begin()) + step % count + count) % count;
  }
  SetRing(order[static_cast<std::size_t>(next)]);
}

void InputRouter::MoveWithinGroup(int step, bool horizontal) {
  View* current = KeyboardFocus();
  View* group = current != nullptr ? GroupOf(*current) : nullptr;
  // Outside a list or picker the arrows go the way Tab does.
  if (group == nullptr) {
    MoveFocus(step);
    return;
  }
  const std::vector<View*> order = FocusOrderWithin(scene_, *group);
  const auto at = std::find(order.begin(), order.end(), current);
  const std::ptrdiff_t index = at - order.begin() + step;
  if (at != order.end() && index >= 0 && index < static_cast<std::ptrdiff_t>(order.size())) {
    SetRing(order[static_cast<std::size_t>(index)]);
    return;
  }
  // At the edge of what a list shows, the arrow along the list brings its next row in.
  if (!Scrolls(*group) || horizontal != ScrollsHorizontally(*group)) return;
  const Vec2 extent = current->size();
  ScrollWith(*group, horizontal ? Vec2{-static_cast<float>(step) * extent.x, 0}
                                : Vec2{0, static_cast<float>(step) * extent.y});
  const std::vector<View*> shown = FocusOrderWithin(scene_, *group);
  if (!shown.empty()) SetRing(step > 0 ? shown.back() : shown.front());
}

void InputRouter::NavigateNow(NavigationKey key) {
  switch (key) {
    case NavigationKey::Next:
      MoveFocus(1);
      break;
    case NavigationKey::Previous:
      MoveFocus(-1);
      break;
    case NavigationKey::Up:
      MoveWithinGroup(-1, false);
      break;
    case NavigationKey::Down:
      MoveWithinGroup(1, false);
      break;
    case NavigationKey::Left:
      MoveWithinGroup(-1, true);
      break;
    case NavigationKey::Right:
      MoveWithinGroup(1, true);
      break;
    case NavigationKey::Activate:
      if (View* view = KeyboardFocus()) Activate(*view);
      break;
  }
}

}  // namespace rorizar
