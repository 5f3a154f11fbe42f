#pragma once

#include <string>
#include <utility>

#include "platform/runtime/input.hpp"
#include "platform/ui/display_list.hpp"
#include "platform/ui/fling.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/map_view.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/text_input.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// Keys that edit the focused text field.
enum class EditKey { Backspace, Delete, Left, Right, Home, End, Enter };

// Keys that move keyboard focus and use the focused control.
enum class NavigationKey {
  Next,      // Tab
  Previous,  // Shift-Tab
  Up,        // the arrows: within the list or picker the focus is in
  Down,
  Left,
  Right,
  Activate,  // Enter or Space: the focused button taps, the toggle flips, the field takes typing
};

// Turns pointer, keyboard and text events into what the view tree understands: taps on the
// topmost element under the pointer, drags and wheel turns that scroll lists (or pan and zoom a
// map, whose taps go to its markers), typed characters
// into the focused field at its caret, and device keys. Every event is queued and acts in the
// input step of the next frame, against the tree as that frame sees it.
//
// Points are in root coordinates (layout units, y upward).
class InputRouter {
 public:
  InputRouter(Scene& scene, Input& input)
      : scene_(scene),
        input_(input),
        focusRequests_(
            scene.onFocusRequested.Connect([this](Weak<View> field) { Focus(std::move(field)); })) {
  }

  void PointerDown(Vec2 point);
  void PointerMove(Vec2 point);
  void PointerUp(Vec2 point);
  // Scrolls the list under the point; positive `steps` move towards the list's end.
  void Wheel(Vec2 point, float steps);
  // Two fingers spread (`steps` < 0) or closed over the point: a map there zooms, a step a level;
  // anything else, a list included, is left as it is.
  void Pinch(Vec2 point, float steps);

  // Typed text (UTF-8): each character is one change event of the focused field.
  void Text(const std::string& text);
  void Edit(EditKey key);
  // A device key (back, the screenshot key...).
  void PressKey(Key key);
  // Keyboard operation: Tab and Shift-Tab move a focus ring through the controls of the shown
  // screen, or of the topmost pop-up while one is open, in reading order (see FocusOrder);
  // arrows move within a list (scrolling it at its edge) or picker; Enter and Space use the
  // control. Focus on a field gives it the keyboard. The pointer hides the ring.
  void Navigate(NavigationKey key);

  // Automation: a tap delivered to this element, as if the pointer went down and up on it.
  void TapView(Weak<View> view);
  // Focus a field with the caret at its end; ends the edit of the field focused before.
  void Focus(Weak<View> field);
  void Blur();

  // Read between frames: what the renderer shows of the input state.
  UiState State() const;
  bool HasFocus() const { return Focused() != nullptr; }
  // The control with the focus ring, while it shows one; null after the pointer was used.
  View* KeyboardFocus() const;
  TextInput* Focused() const;
  std::size_t Caret() const;

  // Pointer travel, in layout units, after which a press becomes a drag and taps nothing.
  static constexpr float kDragThreshold = 8;
  static constexpr float kWheelStep = 48;

 private:
  void Down(Vec2 point);
  void Move(Vec2 point);
  void Up(Vec2 point);
  void Activate(View& view);
  void FocusNow(TextInput* field);
  void BlurNow();
  void TypeNow(const std::string& character);
  void EditNow(EditKey key);
  void NavigateNow(NavigationKey key);
  void MoveFocus(int step);
  void MoveWithinGroup(int step, bool horizontal);
  void SetRing(View* view);
  void ZoomBySteps(MapView& map, float steps);
  // One frame of a fling: it moves what the drag moved, and asks for the next frame's step.
  void FlingStep(unsigned generation);

  Scene& scene_;
  Input& input_;
  // Cleared as soon as the field is seen hidden or disabled, so that it does not get the keyboard
  // back by itself when it shows again.
  mutable Weak<TextInput> focused_;
  std::size_t caret_ = 0;
  // The focused field got the keyboard from the ring passing over it and nothing was typed:
  // moving on ends no edit, so tabbing through a form does not save each field it passes.
  bool passingThrough_ = false;
  bool down_ = false;
  bool dragging_ = false;
  Vec2 downAt_;
  Vec2 lastAt_;
  Weak<View> pressed_;       // the element that takes the tap, while the pointer holds it
  Weak<View> scroller_;      // the list a drag would scroll
  Weak<MapView> map_;        // the map a drag would pan, a tap would reach
  mutable Weak<View> ring_;  // the control keyboard focus is on
  // Where the ring was when it went into a pop-up: it comes back there when the pop-up closes.
  mutable Weak<View> ringBeforePopUp_;
  Fling fling_;
  Weak<View> flung_;              // the list the fling moves
  Weak<MapView> flungMap_;        // or the map
  unsigned flingGeneration_ = 0;  // a press or a new fling ends the steps of the one before
  float wheelSteps_ = 0;  // a map zooms one level per whole step, however the wheel reports them
  Connection focusRequests_;
};

}  // namespace rorizar
