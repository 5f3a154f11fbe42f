#pragma once

#include <boost/describe.hpp>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/recycling_list.hpp"

namespace rorizar {

// The list of cities the service serves, fetched anew every time the screen is shown.
class PickCityScreen final : public Component {
  RORIZAR_COMPONENT(PickCityScreen)
 public:
  Weak<RecyclingList> lsr;

  BOOST_DESCRIBE_CLASS(PickCityScreen, (), (lsr), (), ())

 protected:
  void OnEnable() override;

 private:
  Task<void> LoadCities();
};

}  // namespace rorizar
