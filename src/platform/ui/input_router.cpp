#include "platform/ui/input_router.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/button.hpp"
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

UiState InputRouter::State() const {
  UiState state;
  state.focused = Focused();
  state.caret = Caret();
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

// Moves what a scroller shows by the pointer's travel: content follows the finger.
void ScrollWith(View& scroller, Vec2 travel) {
  if (auto* list = scroller.GetComponent<RecyclingList>()) {
    // Pulling a list up (y grows) brings later rows into view.
    list->ScrollBy(travel.y);
  } else if (auto* view = scroller.GetComponent<ScrollView>()) {
    view->ScrollBy(travel);
  }
}

}  // namespace

void InputRouter::Wheel(Vec2 point, float steps) {
  input_.Post([this, point, steps] {
    const HitResult hit = HitTest(scene_, point);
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
  down_ = true;
  dragging_ = false;
  downAt_ = point;
  lastAt_ = point;
  pressed_ = hit.handler != nullptr ? hit.handler->GetWeak() : Weak<View>();
  scroller_ = hit.scroller != nullptr ? hit.scroller->GetWeak() : Weak<View>();
}

void InputRouter::Move(Vec2 point) {
  if (!down_) return;
  if (!dragging_) {
    const float dx = point.x - downAt_.x;
    const float dy = point.y - downAt_.y;
    if (scroller_ && std::hypot(dx, dy) > kDragThreshold) {
      dragging_ = true;
      pressed_ = Weak<View>();
    }
  }
  if (dragging_) {
    if (View* v = scroller_.Get()) ScrollWith(*v, point - lastAt_);
  }
  lastAt_ = point;
}

void InputRouter::Up(Vec2 point) {
  if (!down_) return;
  down_ = false;
  const bool wasDrag = dragging_;
  dragging_ = false;
  View* pressed = pressed_.Get();
  pressed_ = Weak<View>();
  scroller_ = Weak<View>();
  if (wasDrag) return;
  // A tap counts where the pointer went down and came up on the same element, as on a phone.
  const HitResult hit = HitTest(scene_, point);
  if (pressed != nullptr && hit.handler == pressed) {
    Activate(*pressed);
  } else if (hit.handler == nullptr) {
    BlurNow();
  }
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
  TextInput* field = focused_.Get();
  focused_ = Weak<TextInput>();
  caret_ = 0;
  if (field != nullptr && field->ActiveAndEnabled()) field->EndEdit();
}

void InputRouter::TypeNow(const std::string& character) {
  TextInput* field = Focused();
  if (field == nullptr) return;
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

}  // namespace rorizar
