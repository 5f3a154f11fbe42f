#pragma once

#include <boost/describe.hpp>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

class AppState;

// The promotions of the customer's city: a strip of banners that open their links and a column
// of articles, under the name of the city (or a prompt to choose one). Rebuilt from the
// manager's promotions at every showing; fetched here only while some of them are missing.
class SpecilasScreen final : public Component {
  RORIZAR_COMPONENT(SpecilasScreen)
 public:
  static constexpr float kRowGap = 12;

  PrefabRef bannerTemplate;
  Weak<View> bannerParent;
  PrefabRef articleTemplate;
  Weak<View> articleParent;
  Weak<Label> region;

  BOOST_DESCRIBE_CLASS(SpecilasScreen, (),
                       (bannerTemplate, bannerParent, articleTemplate, articleParent, region), (),
                       ())

 protected:
  void OnEnable() override;

 private:
  Task<void> LoadSpecials();
  void BuildBanners(const AppState& state);
  void BuildArticles(const AppState& state);
  void ShowCity(const AppState& state);
};

}  // namespace rorizar
