#include "app/demo_screen.hpp"

#include <string>

#include "platform/runtime/waits.hpp"

namespace rorizar {

void DemoScreen::OnEnable() {
  if (RecyclingList* l = list.Get()) {
    l->totalCount = rows;
    l->RefillCells();
  }
  StartRoutine(Tick());
}

void DemoScreen::Press() {
  ++clicks;
  if (Label* label = clicksLabel.Get()) label->text = std::to_string(clicks);
}

Task<void> DemoScreen::Tick() {
  // Owned by this component: it ends with the screen, so `this` outlives every resumption.
  for (;;) {
    co_await Seconds(1);
    ++ticks;
    if (Label* label = clockLabel.Get()) label->text = std::to_string(ticks) + " s";
  }
}

void DemoRow::ScrollCellIndex(int i) {
  index = i;
  if (Label* label = caption.Get()) label->text = "№ " + std::to_string(i + 1);
}

}  // namespace rorizar
