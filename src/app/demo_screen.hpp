#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/recycling_list.hpp"

namespace rorizar {

// A small screen that exercises the whole path from layout to frame loop: a clock label driven by
// a routine, a button bound by the layout whose count is kept in the store, a text field that
// counts its change events, a recycling list of rows, and the back key, which quits.
class DemoScreen final : public Component {
  RORIZAR_COMPONENT(DemoScreen)
 public:
  Weak<Label> clicksLabel;
  Weak<Label> clockLabel;
  Weak<RecyclingList> list;
  Weak<Label> changesLabel;
  std::int32_t rows = 50;
  std::int32_t clicks = 0;
  std::int32_t ticks = 0;
  std::int32_t changes = 0;

  void Press();
  void Typed(std::string text);

  static constexpr const char* kClicksKey = "demoClicks";

  BOOST_DESCRIBE_CLASS(DemoScreen, (),
                       (clicksLabel, clockLabel, list, changesLabel, rows, clicks, ticks, changes,
                        Press, Typed),
                       (), ())

 protected:
  void OnEnable() override;
  void Update() override;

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
