#pragma once

#include <boost/describe.hpp>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// One row of the offline list: a cached machine's city and address, and its number.
class AddressOfflineRow final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(AddressOfflineRow)
 public:
  Weak<Label> address;
  Weak<Label> number;

  BOOST_DESCRIBE_CLASS(AddressOfflineRow, (), (address, number), (), ())

 private:
  void ScrollCellIndex(int index) override;
};

}  // namespace rorizar
