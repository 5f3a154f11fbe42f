/*
 * Shows a long list through a small pool of row views. RefillCells, RefillCellsFromEnd and
 * ScrollBy each take the count first, since the scroll limit depends on it, then clamp the offset
 * and call Fill. Fill tops up the pool, places its rows from the first visible index down, and
 * hands indices to their receivers.
 */
#include "platform/ui/recycling_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/platform.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

namespace {

void DeliverIndex(View& row, int index, const std::shared_ptr<const ListSource>& source) {
  std::vector<Component*> components;
  row.GetComponentsInChildren(components, true);
  for (Component* c : components) {
    if (auto* receiver = dynamic_cast<CellReceiver*>(c)) {
      receiver->ShowFrom(source);
      receiver->ScrollCellIndex(index);
    }
  }
}

}  // namespace

float RecyclingList::ViewportHeight() const {
  const float h = view().size().y;
  // A view without height counts as one row tall, so a non-empty list still builds rows.
  return h > 0 ? h : rowHeight;
}

float RecyclingList::MaxScroll() const {
  return std::max(0.0f, static_cast<float>(totalCount) * rowHeight - ViewportHeight());
}

int RecyclingList::PoolSize() const {
  if (totalCount <= 0 || rowHeight <= 0) return 0;
  // The extra row covers a partly scrolled top: a 200 viewport with 80-unit rows needs 3 + 1, as
  // offset 60 shows parts of rows 0 to 3.
  const int visible = static_cast<int>(std::ceil(ViewportHeight() / rowHeight)) + 1;
  return std::min(totalCount, visible);
}

int RecyclingList::FirstVisibleIndex() const {
  if (rowHeight <= 0) return 0;
  return std::max(0, static_cast<int>(std::floor(scrollOffset_ / rowHeight)));
}

std::vector<int> RecyclingList::ShownIndices() const {
  std::vector<int> out;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (View* row = rows_[i].Get(); row != nullptr && row->activeSelf())
      out.push_back(rowIndex_[i]);
  }
  return out;
}

void RecyclingList::TakeCount() {
  if (!source_) return;
  const std::size_t count = source_->Count();
  totalCount = count > static_cast<std::size_t>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : static_cast<int>(count);
}

void RecyclingList::RefillCells(int startIndex) {
  TakeCount();
  scrollOffset_ =
      std::clamp(static_cast<float>(std::max(0, startIndex)) * rowHeight, 0.0f, MaxScroll());
  Fill(true);
}

void RecyclingList::RefillCellsFromEnd() {
  TakeCount();
  scrollOffset_ = MaxScroll();
  Fill(true);
}

void RecyclingList::ScrollBy(float delta) {
  TakeCount();
  scrollOffset_ = std::clamp(scrollOffset_ + delta, 0.0f, MaxScroll());
  Fill(false);
}

void RecyclingList::Fill(bool refillAll) {
  // Rows destroyed from outside (a ClearChildren on the list) are simply rebuilt.
  for (std::size_t i = 0; i < rows_.size();) {
    if (!rows_[i]) {
      // Both vectors are indexed by pool slot, so they must shrink together.
      rows_.erase(rows_.begin() + static_cast<long>(i));
      rowIndex_.erase(rowIndex_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  const int pool = PoolSize();
  if (pool > 0 && !rowTemplate) {
    platform().log.Error("RecyclingList on " + view().Path() + " has no row template");
    return;
  }
  while (static_cast<int>(rows_.size()) < pool) {
    View& row = Instantiate(*rowTemplate, view());
    rows_.push_back(row.GetWeak());
    // -1 matches no real index, so even a plain scroll fills the new row.
    rowIndex_.push_back(-1);
    ++built_;
  }
  const int first = FirstVisibleIndex();
  const float top = ViewportHeight();
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    View* row = rows_[k].Get();
    if (row == nullptr) continue;
    const int index = first + static_cast<int>(k);
    // At the end of the list slots can run past the last row: with 10 rows and offset 600, slot 3
    // would be index 10. Surplus rows are hidden and kept for reuse.
    if (static_cast<int>(k) >= pool || index >= totalCount) {
      row->SetActive(false);
      rowIndex_[k] = -1;
      continue;
    }
    // With y upward, this is the row's bottom edge: viewport 200, offset 60, index 0 gives 200 -
    // (80 - 60) = 180.
    const float y = top - (static_cast<float>(index + 1) * rowHeight - scrollOffset_);
    row->SetLocalPosition({0, y});
    row->SetSize({view().size().x, rowHeight});
    row->SetActive(true);
    if (refillAll || rowIndex_[k] != index) {
      rowIndex_[k] = index;
      DeliverIndex(*row, index, source_);
    }
  }
}

}  // namespace rorizar
