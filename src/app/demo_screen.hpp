#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"

namespace rorizar {

// A small screen that exercises the whole path from layout to frame loop: a clock label driven by
// a routine, a button bound by the layout, and a recycling list of rows.
class DemoScreen final : public Component {
  RORIZAR_COMPONENT(DemoScreen)
 public:
  Weak<Label> clicksLabel;
  Weak<Label> clockLabel;
  Weak<RecyclingList> list;
  std::int32_t rows = 50;
  std::int32_t clicks = 0;
  std::int32_t ticks = 0;

  void Press();

  BOOST_DESCRIBE_CLASS(DemoScreen, (), (clicksLabel, clockLabel, list, rows, clicks, ticks, Press),
                       (), ())

 protected:
  void OnEnable() override;

 private:
  Task<void> Tick();
};

class DemoRow final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(DemoRow)
 public:
  Weak<Label> caption;
  std::int32_t index = -1;
  void ScrollCellIndex(int i) override;

  BOOST_DESCRIBE_CLASS(DemoRow, (), (caption, index), (), ())
};

}  // namespace rorizar
