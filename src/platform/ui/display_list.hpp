#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/map_view_tiles.hpp"
#include "platform/ui/scene.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// What the input layer adds to the look of the tree: the focused text field with its caret, and
// the element held down under the pointer.
struct UiState {
  const TextInput* focused = nullptr;
  std::size_t caret = 0;  // in characters
  const View* pressed = nullptr;
  // The control keyboard focus is on, ringed so a person using keys sees where they are; null
  // once the pointer is used.
  const View* focusRing = nullptr;
  // Where map views take their tiles from; none: they draw their ground and markers only.
  MapTileSource* mapTiles = nullptr;
};

// What shows where nothing is drawn, on every platform.
inline constexpr Color kScreenBackground = Color::Rgba(244, 247, 250);

// One drawing step, in device pixels with y downward. A frame is drawn from a list of these;
// comparing a frame's list with the last one is how an unchanged frame is recognised, so every
// property that changes a pixel is part of the step.
struct DrawOp {
  enum class Kind : std::uint8_t {
    Fill,     // rounded rectangle in `color`
    Picture,  // `picture` stretched over the rectangle, tinted by `color`
    Text,     // label text
    Field,    // text field: box, text or placeholder, caret
    Toggle,   // check box
    Icon,     // vector icon `text` in `color`
    Clip,     // start clipping to the rectangle
    Unclip,
    Group,  // start a group drawn at opacity `alpha`
    Ungroup,
    Pressed,    // the darkening of a held button
    FocusRing,  // the keyboard focus: an outline `radius` round, drawn above everything
  };
  enum Flags : std::uint16_t {
    kBold = 1 << 0,
    kWrap = 1 << 1,
    kAlignCenter = 1 << 2,
    kAlignRight = 1 << 3,
    kPlaceholder = 1 << 4,
    kFocused = 1 << 5,
    kDisabled = 1 << 6,
    kOn = 1 << 7,
    kBox = 1 << 8,
    kTop = 1 << 9,
    kBottom = 1 << 10,
    // Drawn with a map's content (its tiles and markers): moves as one with the map when it pans.
    kMoves = 1 << 11,
  };

  Kind kind = Kind::Fill;
  std::uint16_t flags = 0;
  Rect rect;
  Color color;
  float radius = 0;
  float alpha = 1;
  float fontSize = 0;
  std::int32_t caret = -1;  // Field: the caret's byte offset in `text`, -1 without a caret
  std::string text;
  std::shared_ptr<const Picture> picture;

  friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

// Steps that draw nothing themselves but change how the steps after them are drawn.
inline bool Structural(DrawOp::Kind kind) {
  return kind == DrawOp::Kind::Clip || kind == DrawOp::Kind::Unclip ||
         kind == DrawOp::Kind::Group || kind == DrawOp::Kind::Ungroup;
}

// Turns the drawn part of the scene into drawing steps at `scale` device pixels per layout unit.
// `out` is overwritten in place, so a list kept from frame to frame reuses its storage.
void BuildDisplayList(const Scene& scene, const UiState& ui, float scale, std::vector<DrawOp>& out);

}  // namespace rorizar
