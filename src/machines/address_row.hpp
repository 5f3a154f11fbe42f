#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// One row of the addresses list: the distance to a machine of the current list, its number and
// address, and a button that opens the payment screen for it.
class AddressRow final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(AddressRow)
 public:
  Weak<Label> distance;
  Weak<Label> number;
  std::string address;

  void ScrollCellIndex(int index) override;
  void PayAtThisVodomat();

  BOOST_DESCRIBE_CLASS(AddressRow, (), (distance, number, PayAtThisVodomat), (), ())

 private:
  std::int32_t vodomatIndex = 0;
};

}  // namespace rorizar
