/*
 * Sizes the row area and builds order rows in it, one per call. Neither method calls the other, so
 * the caller sets the height for its row count itself.
 */
#include "home/history_content.hpp"

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "shell/screen_context.hpp"
#include "shell/state_lists.hpp"

namespace rorizar {

void HistoryContent::UpdateContentHeight(int rowsCount) {
  View* area = content.Get();
  if (area == nullptr) return;
  // Five rows give 800 by 500; a negative count gives height 0.
  area->SetSize({kContentWidth, static_cast<float>(rowsCount > 0 ? rowsCount : 0) * kRowHeight});
}

void HistoryContent::AddRow(int index) {
  View* area = content.Get();
  if (area == nullptr || !historyRowTemplate) {
    platform().log.Error("HistoryContent.AddRow: no row area or no row template");
    return;
  }
  View& row = Instantiate(*historyRowTemplate, *area);
  const std::shared_ptr<const ListSource> orders = OrdersList(ScreenContext(*this));
  std::vector<CellReceiver*> receivers;
  row.GetComponentsInChildren(receivers, true);
  for (CellReceiver* receiver : receivers) {
    // The list must come before the index, since ScrollCellIndex may look its entry up at once.
    receiver->ShowFrom(orders);
    receiver->ScrollCellIndex(index);
  }
}

}  // namespace rorizar
