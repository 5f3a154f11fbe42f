#pragma once

#include <boost/describe.hpp>

#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// The no-network view that the request pipeline shows while requests wait for the network: a
// Reconnect button that releases them, and, when machines are cached, a button that opens the
// offline list of their addresses.
class NoInternetScreen final : public Component {
  RORIZAR_COMPONENT(NoInternetScreen)
 public:
  Weak<Button> reconnect;
  Weak<Button> showVodomats;
  Weak<View> vodomatsOfflineScreen;

  void ShowVodomatsButton();
  // Clearing the flag is the one signal that ends the pipeline's wait: every waiting request
  // is sent again, and the pipeline hides this view.
  void ReconnectButton();

  BOOST_DESCRIBE_CLASS(NoInternetScreen, (),
                       (reconnect, showVodomats, vodomatsOfflineScreen, ShowVodomatsButton,
                        ReconnectButton),
                       (), ())

 protected:
  void OnEnable() override;

 private:
  Task<void> Activate();
};

}  // namespace rorizar
