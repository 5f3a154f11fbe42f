/*
 * Runs a few counters on screen: clicks are restored from the store on enable and written back at
 * each press, while ticks and changes live only in memory.
 */
#include "app/demo_screen.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"

namespace rorizar {

void DemoScreen::OnEnable() {
  if (auto stored = platform().store.GetString(kClicksKey)) {
    clicks = 0;
    // Reads leading digits and stops at the first other character, so "12x" gives 12. The bound is
    // tested before multiplying, so the largest result is 100000000 * 10 + 9 = 1000000009, which
    // fits 32 bits.
    for (char c : *stored) {
      if (c < '0' || c > '9' || clicks > 100000000) break;
      clicks = clicks * 10 + (c - '0');
    }
    if (Label* label = clicksLabel.Get()) label->text = std::to_string(clicks);
  }
  if (RecyclingList* l = list.Get()) {
    l->totalCount = rows;
    l->RefillCells();
  }
  StartRoutine(Tick());
}

void DemoScreen::Press() {
  ++clicks;
  if (Label* label = clicksLabel.Get()) label->text = std::to_string(clicks);
  platform().store.SetString(kClicksKey, std::to_string(clicks));
}

void DemoScreen::Typed(std::string) {
  ++changes;
  if (Label* label = changesLabel.Get()) label->text = std::to_string(changes);
}

void DemoScreen::Update() {
  if (Runtime::Current().input().GetKeyDown(Key::Back)) platform().app.Quit();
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
