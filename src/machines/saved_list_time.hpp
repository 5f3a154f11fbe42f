#pragma once

#include <boost/describe.hpp>
#include <string>

#include "platform/ui/component.hpp"

namespace rorizar {

// Tells a customer without a network how old the cached machine list is: each time it is shown,
// its label reads `prefix` and the time the list was last saved ("dd/MM/yyyy HH:mm", the history's
// date form), and stays empty when no save time is known.
class SavedListTime final : public Component {
  RORIZAR_COMPONENT(SavedListTime)
 public:
  std::string prefix = "Список от ";

  BOOST_DESCRIBE_CLASS(SavedListTime, (), (prefix), (), ())

 protected:
  void OnEnable() override;
};

}  // namespace rorizar
