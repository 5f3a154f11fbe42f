#pragma once

#include <boost/describe/enum.hpp>
#include <string>

#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

enum class TextAlign { Left, Center, Right };
BOOST_DESCRIBE_ENUM(TextAlign, Left, Center, Right)

class Label final : public Component {
  RORIZAR_COMPONENT(Label)
 public:
  std::string text;
  Color color = Color::Rgba(0, 33, 74);
  float fontSize = 16;
  bool bold = false;
  bool wrap = true;
  TextAlign align = TextAlign::Left;
};

}  // namespace rorizar
