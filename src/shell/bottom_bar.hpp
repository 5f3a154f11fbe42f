#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <vector>

#include "platform/ui/color.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// The bar of the four main destinations. A press highlights its own button and switches to its
// screen; screen changes made any other way leave the highlight where it was.
class BottomBar final : public Component {
  RORIZAR_COMPONENT(BottomBar)
 public:
  static constexpr Color kActive = Color::Rgba(41, 209, 36, 255);
  static constexpr Color kIdle = Color::Rgba(0, 33, 74, 255);

  // The images of the bar's buttons and their captions, both in bar order.
  std::vector<Weak<Image>> enabledButtons;
  std::vector<Weak<Label>> TXT;

  void Home();
  void Address();
  void Specials();
  void Settings();
  void AllDisable();

  BOOST_DESCRIBE_CLASS(BottomBar, (),
                       (enabledButtons, TXT, Home, Address, Specials, Settings, AllDisable), (), ())

 private:
  void Press(std::size_t position, std::int32_t screenIndex);
};

}  // namespace rorizar
