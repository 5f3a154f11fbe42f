#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// One row of the city list. The list reuses rows as it scrolls, so the row keeps only the index
// it shows now, and its tap action reads that index when it runs.
class CityRow final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(CityRow)
 public:
  Weak<Label> cityName;
  std::int32_t index = 0;
  Weak<Button> button;
  bool listenerAdded = false;
  // Shown on the row of the customer's own city; optional.
  Weak<View> currentMark;

  void ScrollCellIndex(int cellIndex) override;
  // Makes the row's city the customer's, fetches its promotions and goes back.
  Task<void> ChooseCity();

  BOOST_DESCRIBE_CLASS(CityRow, (),
                       (cityName, index, button, listenerAdded, currentMark, ChooseCity), (), ())
};

}  // namespace rorizar
