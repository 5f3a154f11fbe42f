#pragma once

#include <memory>
#include <vector>

#include "platform/ui/component.hpp"
#include "platform/ui/list_source.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// A vertical list that builds only the rows it can show and reuses them as it scrolls. Each row
// it fills gets the list's source and then ScrollCellIndex(index) on every CellReceiver of the
// row. With a source, the count is the source's, taken afresh at every refill and scroll.
class RecyclingList final : public Component {
  RORIZAR_COMPONENT(RecyclingList)
 public:
  PrefabRef rowTemplate;
  float rowHeight = 80;
  int totalCount = 0;

  // What the list shows; none leaves the count to `totalCount`.
  void SetSource(std::shared_ptr<const ListSource> source) { source_ = std::move(source); }
  const std::shared_ptr<const ListSource>& Source() const { return source_; }

  // Shows the list from its first row (or from `startIndex`), filling every row anew.
  void RefillCells(int startIndex = 0);
  // Shows the list ending at its last row, filling every row anew.
  void RefillCellsFromEnd();
  // Scrolls by `delta` layout units (positive moves towards the end); refills only rows whose
  // index changed.
  void ScrollBy(float delta);

  float ScrollOffset() const { return scrollOffset_; }
  float MaxScroll() const;
  int FirstVisibleIndex() const;
  // The index each live row shows, in row order (top first); -1 for a hidden spare row.
  std::vector<int> ShownIndices() const;
  const std::vector<Weak<View>>& Rows() const { return rows_; }
  std::size_t RowsBuilt() const { return built_; }

 private:
  void Fill(bool refillAll);
  void TakeCount();
  int PoolSize() const;
  float ViewportHeight() const;

  std::shared_ptr<const ListSource> source_;
  float scrollOffset_ = 0;
  std::vector<Weak<View>> rows_;
  std::vector<int> rowIndex_;
  std::size_t built_ = 0;
};

}  // namespace rorizar
