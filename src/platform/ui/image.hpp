#pragma once

#include <memory>
#include <string>

#include "platform/picture.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

// A filled shape or picture; the colour tints the picture, or fills the shape when there is none.
class Image final : public Component {
  RORIZAR_COMPONENT(Image)
 public:
  Color color = Color::Rgba(255, 255, 255);
  std::shared_ptr<const Picture> picture;
  float cornerRadius = 0;
  std::string icon;  // a vector icon drawn by the renderer ("home", "map", ...), empty for none
  // The picture keeps its proportions, centred in the rectangle, instead of filling it.
  bool keepAspect = false;
};

// A picture shown as it is, such as a downloaded banner.
class RawImage final : public Component {
  RORIZAR_COMPONENT(RawImage)
 public:
  Color color = Color::Rgba(255, 255, 255);
  std::shared_ptr<const Picture> texture;
  float cornerRadius = 0;
};

}  // namespace rorizar
