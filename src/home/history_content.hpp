#pragma once

#include <boost/describe.hpp>

#include "platform/ui/component.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// A plain history filler without recycling: one row built per order, in a row area sized to
// hold them all.
class HistoryContent final : public Component {
  RORIZAR_COMPONENT(HistoryContent)
 public:
  static constexpr float kContentWidth = 800;
  static constexpr float kRowHeight = 100;

  Weak<View> content;
  PrefabRef historyRowTemplate;

  void UpdateContentHeight(int rowsCount);
  // Builds a row inside the row area and has it show order `index`.
  void AddRow(int index);

  BOOST_DESCRIBE_CLASS(HistoryContent, (),
                       (content, historyRowTemplate, UpdateContentHeight, AddRow), (), ())
};

}  // namespace rorizar
