#pragma once

#include <boost/describe.hpp>

#include "backend/backend_settings.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

// Where the layout configures the app's backend client: the settings and the loading overlay and
// no-network view it shows. The layout and the scripts know it by the backend client's own name,
// "WebHandler", which they have always bound; the client itself belongs to the app.
class WebHandlerBinding final : public Component, public BackendSettings {
 public:
  static constexpr std::string_view kTypeName = "WebHandler";
  std::string_view TypeName() const override { return kTypeName; }

  Weak<View> loadingScreen;
  Weak<View> noInternet;

  BOOST_DESCRIBE_CLASS(WebHandlerBinding, (BackendSettings), (loadingScreen, noInternet), (), ())

 protected:
  void Awake() override;
};

}  // namespace rorizar
