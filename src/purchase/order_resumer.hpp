#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

class PaymentScreen;

// Takes up a purchase follow-up that an earlier run left unfinished (the client was closed or
// killed while the machine was being paid): at start, and whenever the client comes back to the
// front, an order still kept in the store is shown again on the payment screen of its machine.
class OrderResumer final : public Component {
  RORIZAR_COMPONENT(OrderResumer)
 public:
  Weak<PaymentScreen> paymentScreen;

  BOOST_DESCRIBE_CLASS(OrderResumer, (), (paymentScreen), (), ())

 protected:
  void Start() override;
  void Update() override;

 private:
  class Looking;

  Task<void> TakeUp();

  bool looking_ = false;
  std::uint64_t returnsSeen_ = 0;
};

}  // namespace rorizar
