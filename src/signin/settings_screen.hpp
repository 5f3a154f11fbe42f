#pragma once

#include <boost/describe.hpp>
#include <string_view>

#include "platform/ui/component.hpp"

namespace rorizar {

// True when `number` can follow "tel://" without turning the address into another one: digits,
// blanks and the marks a phone number is written with, and at least one digit.
bool IsDialableNumber(std::string_view number);

// Lets the customer call the operator's support line.
class SettingsScreen final : public Component {
  RORIZAR_COMPONENT(SettingsScreen)
 public:
  void CallUs();

  BOOST_DESCRIBE_CLASS(SettingsScreen, (), (CallUs), (), ())
};

}  // namespace rorizar
