#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "platform/runtime/task.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

// One banner of the specials strip: its picture in the raw image of its own view, and a tap that
// opens its link outside the client.
class BannerObject final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(BannerObject)
 public:
  static constexpr double kRetrySeconds = 0.01;

  Weak<Button> button;
  std::int32_t index = 0;

  // Fills the banner from banner `index` of the manager's promotions, waiting for that banner
  // to exist when it does not yet.
  void ScrollCellIndex(int cellIndex) override;
  // Opens the banner's link; only web addresses (http, https) are handed to the device.
  void OpenURL();

  BOOST_DESCRIBE_CLASS(BannerObject, (), (button, index), (), ())

 protected:
  void OnDisable() override;

 private:
  Task<void> Fill();
};

}  // namespace rorizar
