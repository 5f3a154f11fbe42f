#pragma once

#include <boost/describe/enum.hpp>
#include <string>

#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

enum class TextAlign { Left, Center, Right };
BOOST_DESCRIBE_ENUM(TextAlign, Left, Center, Right)
enum class VerticalAlign { Top, Middle, Bottom };
BOOST_DESCRIBE_ENUM(VerticalAlign, Top, Middle, Bottom)

class Label final : public Component {
  RORIZAR_COMPONENT(Label)
 public:
  std::string text;
  Color color = Color::Rgba(0, 33, 74);
  float fontSize = 16;
  bool bold = false;
  bool wrap = true;
  TextAlign align = TextAlign::Left;
  // Where the lines sit in the rectangle; wrapped text that does not fit is cut with an ellipsis.
  VerticalAlign valign = VerticalAlign::Middle;
};

}  // namespace rorizar
