#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "backend/records.hpp"
#include "platform/ui/list_source.hpp"

namespace rorizar {

// The machines a screen lists and the map receives: a shared list, whole or by position. A list
// of a whole network is never copied on its way from the catalogue to a row or the map; a
// selection only keeps the list it points into alive.
class MachineSelection {
 public:
  MachineSelection() = default;

  // Every machine of `list`, in its order.
  static MachineSelection Whole(std::shared_ptr<const Vodomats> list) {
    MachineSelection s;
    s.list_ = std::move(list);
    s.whole_ = true;
    return s;
  }
  // The machines of `list` at `positions`, in that order; every position lies in the list.
  static MachineSelection Picked(std::shared_ptr<const Vodomats> list,
                                 std::vector<std::uint32_t> positions) {
    MachineSelection s;
    s.list_ = std::move(list);
    s.positions_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(positions));
    return s;
  }

  std::size_t size() const {
    if (!list_ || (!whole_ && !positions_)) return 0;
    return whole_ ? list_->vodomats.size() : positions_->size();
  }
  bool empty() const { return size() == 0; }
  // The machine at `index`, which must be below size().
  const Rorizar& operator[](std::size_t index) const {
    return list_->vodomats[whole_ ? index : (*positions_)[index]];
  }
  // The machines themselves, in order: for comparisons and tests, not for the way to the map.
  std::vector<Rorizar> Machines() const {
    std::vector<Rorizar> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
  }

 private:
  std::shared_ptr<const Vodomats> list_;
  // Shared as well: a copy of a selection (the map's) costs two pointers.
  std::shared_ptr<const std::vector<std::uint32_t>> positions_;
  bool whole_ = false;
};

// The machines of a selection someone else holds, read at every ask, for a list of them.
class SelectionReading final : public ListSourceOf<Rorizar> {
 public:
  using Selection = std::function<const MachineSelection*()>;
  explicit SelectionReading(Selection selection) : selection_(std::move(selection)) {}

  std::size_t Count() const override {
    const MachineSelection* s = selection_();
    return s != nullptr ? s->size() : 0;
  }
  const Rorizar* At(std::size_t index) const override {
    const MachineSelection* s = selection_();
    return s != nullptr && index < s->size() ? &(*s)[index] : nullptr;
  }

 private:
  Selection selection_;
};

}  // namespace rorizar
