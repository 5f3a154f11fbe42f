#pragma once

#include <boost/describe.hpp>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/recycling_list.hpp"

namespace rorizar {

// The offline list: the addresses of every cached machine of the network, in the order of the
// cache, so a customer without a network can still find a machine. It has a Reconnect of its
// own and stays open until that is tapped.
class AddressesOfflineScreen final : public Component {
  RORIZAR_COMPONENT(AddressesOfflineScreen)
 public:
  Weak<RecyclingList> lsrAddresses;

  void ReconnectButton();

  BOOST_DESCRIBE_CLASS(AddressesOfflineScreen, (), (lsrAddresses, ReconnectButton), (), ())

 protected:
  void OnEnable() override;

 private:
  Task<void> Activate();
};

}  // namespace rorizar
