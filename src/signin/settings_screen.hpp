#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// True when `number` can follow "tel://" without turning the address into another one: digits,
// blanks and the marks a phone number is written with, and at least one digit.
bool IsDialableNumber(std::string_view number);

// The part of a support number a dialler takes: what stands before an extension or a code
// (",", ";" or "#"), without the blanks before it; nothing when that is not a phone number.
std::optional<std::string> DialablePart(std::string_view number);

// Lets the customer call the operator's support line, and shows the number it will dial.
class SettingsScreen final : public Component {
  RORIZAR_COMPONENT(SettingsScreen)
 public:
  Weak<Label> supportNumber;

  void CallUs();

  BOOST_DESCRIBE_CLASS(SettingsScreen, (), (supportNumber, CallUs), (), ())

 protected:
  void OnEnable() override;

 private:
  // The customer's support number when it can be dialled, else the configured one; nothing when
  // neither can. `why` is written to the log when the choice needs explaining.
  std::optional<std::string> NumberToDial(std::string* why) const;
};

}  // namespace rorizar
