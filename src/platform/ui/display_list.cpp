/*
 * Turns the visible scene into a flat list of drawing steps. The tree walk calls Enter, which
 * opens a view's group, emits its own elements and opens its clip, and Leave, which closes them
 * again in reverse. Both write through Emit, which reuses slots of the caller's list and converts
 * layout units to device pixels. Finish must come last: it puts the focus ring on top and cuts off
 * what an earlier, longer frame left behind.
 */
#include "platform/ui/display_list.hpp"

#include <algorithm>

#include "platform/ui/button.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/map_view_drawing.hpp"
#include "platform/ui/recycling_list.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/visual_tree.hpp"

namespace rorizar {

namespace {

// Multiplies with a fade on the same view: a disabled button faded to 0.5 is drawn at 0.225.
constexpr float kDisabledAlpha = 0.45f;
// The corners of the box a text field draws when it has no picture of its own.
constexpr float kFieldRadius = 12;
// A strong blue that stands out on the client's white, grey, green and dark-blue controls.
constexpr Color kFocusRingColor = Color::Rgba(25, 118, 255);

class Builder {
 public:
  Builder(const UiState& ui, float scale, std::vector<DrawOp>& out)
      : ui_(ui), scale_(scale), out_(out) {}

  // Pushes one entry on each stack when it returns true and none when it returns false, so Leave
  // may run only for views that were entered. The negated test also turns away an alpha that is
  // not a number.
  bool Enter(View& view, const VisualState& state) {
    // A fully transparent branch draws nothing, though it may still catch taps.
    if (!(state.alpha > 0.002f)) return false;
    const FadeGroup* fade = view.GetComponent<FadeGroup>();
    float alpha = fade != nullptr ? std::clamp(fade->alpha, 0.0f, 1.0f) : 1.0f;
    // A button that takes no tap is drawn dimmed with everything on it, so a customer can tell
    // a control that waits (a countdown still running) from one that answers.
    const Button* button = view.GetComponent<Button>();
    if (button != nullptr && !button->interactable) alpha *= kDisabledAlpha;
    const bool grouped = alpha < 1;
    if (grouped) {
      // The group carries this view's own factor, not the accumulated state.alpha: the groups of
      // faded ancestors are still open around it, and using the total would count their fade
      // twice.
      DrawOp& g = Emit(DrawOp::Kind::Group, state.rect);
      g.alpha = alpha;
    }
    groups_.push_back(grouped);
    // A view outside its clip emits no elements, yet its group and clip steps are still written
    // and recorded, which keeps the opening and closing steps paired.
    const bool inside = Intersect(state.rect, state.clip).width > 0;
    if (inside) EmitComponents(view, state);
    const bool clips = Scrolls(view);
    // Opened after the view's own elements, so a scrolling view's backing lies outside the clip
    // that holds its content.
    if (clips) Emit(DrawOp::Kind::Clip, state.rect);
    clips_.push_back(clips);
    return true;
  }

  void Leave(View& view, const VisualState& state) {
    // The order mirrors Enter. The pressed step comes after Unclip, so this view's clip does not
    // cut it, and before Ungroup, so it fades with the view; it also covers whatever was drawn
    // inside.
    if (clips_.back()) Emit(DrawOp::Kind::Unclip, state.rect);
    clips_.pop_back();
    if (&view == ui_.pressed) {
      DrawOp& p = Emit(DrawOp::Kind::Pressed, state.rect);
      if (const Image* image = view.GetComponent<Image>()) p.radius = image->cornerRadius * scale_;
    }
    if (groups_.back()) Emit(DrawOp::Kind::Ungroup, state.rect);
    groups_.pop_back();
  }

  void Finish() {
    // Emitted after the walk, when every group and clip is closed, so no fade or scroll area
    // affects the ring. It has to precede the resize, because Emit raises count_.
    if (ui_.focusRing != nullptr) EmitFocusRing(*ui_.focusRing);
    // If the last frame had 50 steps and this one has 42, the 8 stale ones are dropped here.
    out_.resize(count_);
  }

 private:
  // Around the part of the control that shows, a little outside it so it never hides the
  // control's own edge, rounded like the control's backing.
  void EmitFocusRing(const View& view) {
    const Rect shown = VisibleRect(view);
    // A control with no visible part, such as one scrolled out of view, gets no ring.
    if (shown.width <= 0 || shown.height <= 0) return;
    constexpr float kGap = 3;
    DrawOp& ring =
        Emit(DrawOp::Kind::FocusRing,
             Rect{shown.x - kGap, shown.y - kGap, shown.width + 2 * kGap, shown.height + 2 * kGap});
    const Image* image = view.GetComponent<Image>();
    float radius = image != nullptr ? image->cornerRadius : 0;
    if (image == nullptr && view.GetComponent<TextInput>() != nullptr) radius = kFieldRadius;
    // Adding the gap keeps the ring's corners parallel to the control's: radius 12 at scale 2
    // gives (12 + 3) * 2 = 30. Emit scales the rectangle only, so a radius is scaled by whoever
    // sets it.
    ring.radius = (radius + kGap) * scale_;
    ring.color = kFocusRingColor;
  }

  // The returned reference holds only until the next Emit, since growing the list may move its
  // steps. A reused slot still has last frame's values, so every property of DrawOp must be reset
  // here, including any added later.
  DrawOp& Emit(DrawOp::Kind kind, const Rect& layoutRect) {
    if (count_ == out_.size()) out_.emplace_back();
    DrawOp& op = out_[count_++];
    op.kind = kind;
    op.flags = 0;
    // Layout y grows upward and device y downward, so the top edge is measured from the layout's
    // height. With a height of 1000, a box at y 100 that is 50 high lands at (1000 - 100 - 50) * 2
    // = 1700 at scale 2.
    op.rect =
        Rect{layoutRect.x * scale_, (kLayoutHeight - layoutRect.y - layoutRect.height) * scale_,
             layoutRect.width * scale_, layoutRect.height * scale_};
    op.color = Color{};
    op.radius = 0;
    op.alpha = 1;
    op.fontSize = 0;
    op.caret = -1;
    op.text.clear();
    op.picture.reset();
    return op;
  }

  // The largest rectangle of the picture's proportions inside `rect`, centred in it.
  static Rect AspectFitted(const Rect& rect, const Picture& picture) {
    // The smaller ratio wins so that neither side overflows: a 50 by 50 picture in a 200 by 100
    // box is scaled by 2 and starts 50 from the left. It divides by the picture's size, so the
    // caller rules out empty pictures first.
    const float scale = std::min(rect.width / static_cast<float>(picture.Width()),
                                 rect.height / static_cast<float>(picture.Height()));
    const float w = static_cast<float>(picture.Width()) * scale;
    const float h = static_cast<float>(picture.Height()) * scale;
    return Rect{rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
  }

  void EmitComponents(View& view, const VisualState& state) {
    // A view's own elements are drawn back to front: its picture or panel, then what sits on it.
    const Image* image = view.GetComponent<Image>();
    if (image != nullptr && image->color.a > 0) {
      // A picture wins over an icon, and an icon over a plain fill; a picture that is set but
      // empty falls through to the other two.
      if (image->picture && !image->picture->Empty()) {
        DrawOp& op =
            Emit(DrawOp::Kind::Picture,
                 image->keepAspect ? AspectFitted(state.rect, *image->picture) : state.rect);
        op.picture = image->picture;
        op.color = image->color;
        op.radius = image->cornerRadius * scale_;
      } else if (!image->icon.empty()) {
        DrawOp& op = Emit(DrawOp::Kind::Icon, state.rect);
        op.text = image->icon;
        op.color = image->color;
      } else {
        DrawOp& op = Emit(DrawOp::Kind::Fill, state.rect);
        op.color = image->color;
        op.radius = image->cornerRadius * scale_;
      }
    }
    if (const RawImage* raw = view.GetComponent<RawImage>();
        raw != nullptr && raw->texture && !raw->texture->Empty() && raw->color.a > 0) {
      DrawOp& op = Emit(DrawOp::Kind::Picture, state.rect);
      op.picture = raw->texture;
      op.color = raw->color;
      op.radius = raw->cornerRadius * scale_;
    }
    if (MapView* map = view.GetComponent<MapView>()) {
      // Map steps go through Emit as well, so they share the slot reuse, the scaling and the y
      // flip.
      DrawMapView(*map, ui_.mapTiles, scale_,
                  [this](DrawOp::Kind kind, const Rect& r) -> DrawOp& { return Emit(kind, r); });
    }
    if (const TextInput* input = view.GetComponent<TextInput>()) {
      DrawOp& op = Emit(DrawOp::Kind::Field, state.rect);
      const bool focused = input == ui_.focused;
      const bool empty = input->text().empty();
      op.text = empty ? input->placeholder : input->text();
      op.color = input->textColor;
      op.fontSize = input->fontSize * scale_;
      op.radius = kFieldRadius * scale_;
      // kBox asks for the field's own box only when no Image on the view already serves as its
      // backing.
      op.flags = static_cast<std::uint16_t>(
          (empty ? DrawOp::kPlaceholder : 0) | (focused ? DrawOp::kFocused : 0) |
          (!input->interactable ? DrawOp::kDisabled : 0) | (image == nullptr ? DrawOp::kBox : 0));
      if (focused) {
        // The caret is counted in characters but the step needs bytes: after the two characters of
        // "éa" the offset is 3. With the placeholder showing it stays at 0, as the placeholder is
        // not typed text.
        op.caret = empty ? 0 : static_cast<std::int32_t>(Utf8Offset(input->text(), ui_.caret));
      }
    }
    if (const Toggle* toggle = view.GetComponent<Toggle>()) {
      DrawOp& op = Emit(DrawOp::Kind::Toggle, state.rect);
      // The backing's corners, where the layout gives the toggle one.
      if (const Image* backing = view.GetComponent<Image>())
        op.radius = backing->cornerRadius * scale_;
      op.flags = static_cast<std::uint16_t>((toggle->isOn() ? DrawOp::kOn : 0) |
                                            (!toggle->interactable ? DrawOp::kDisabled : 0));
    }
    if (const Label* label = view.GetComponent<Label>(); label != nullptr && !label->text.empty()) {
      DrawOp& op = Emit(DrawOp::Kind::Text, state.rect);
      op.text = label->text;
      op.color = label->color;
      op.fontSize = label->fontSize * scale_;
      op.flags = static_cast<std::uint16_t>(
          (label->bold ? DrawOp::kBold : 0) | (label->wrap ? DrawOp::kWrap : 0) |
          (label->align == TextAlign::Center  ? DrawOp::kAlignCenter
           : label->align == TextAlign::Right ? DrawOp::kAlignRight
                                              : 0) |
          (label->valign == VerticalAlign::Top      ? DrawOp::kTop
           : label->valign == VerticalAlign::Bottom ? DrawOp::kBottom
                                                    : 0));
    }
  }

  const UiState& ui_;
  float scale_;
  std::vector<DrawOp>& out_;
  // Steps written this frame; slots from here on are leftovers waiting to be reused or cut.
  std::size_t count_ = 0;
  // What Enter opened for each view still being walked, innermost last. Leave reads the answer
  // back instead of working it out again, so each closing step matches its opening one.
  std::vector<bool> groups_;
  std::vector<bool> clips_;
};

}  // namespace

void BuildDisplayList(const Scene& scene, const UiState& ui, float scale,
                      std::vector<DrawOp>& out) {
  Builder builder(ui, scale, out);
  WalkVisualTree(
      scene, [&](View& view, const VisualState& state) { return builder.Enter(view, state); },
      [&](View& view, const VisualState& state) { builder.Leave(view, state); });
  builder.Finish();
}

}  // namespace rorizar
