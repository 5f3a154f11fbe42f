#pragma once

#include <boost/describe.hpp>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

struct Order;
class WallClock;

// One order of the purchase history: when it was made, the litres, what it cost and the two
// statuses as the service reported them.
class HystoryRow final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(HystoryRow)
 public:
  Weak<Label> time;
  Weak<Label> date;
  Weak<Label> userIncome;
  Weak<Label> price;
  Weak<Label> orderStatusText;
  Weak<Label> paymentStatusText;

  // Shows order `index` of the manager's history.
  void ScrollCellIndex(int index) override;

  BOOST_DESCRIBE_CLASS(HystoryRow, (),
                       (time, date, userIncome, price, orderStatusText, paymentStatusText), (), ())

 private:
  void Show(const Order& order, const WallClock& clock);
  void Clear();
};

}  // namespace rorizar
