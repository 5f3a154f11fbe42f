#pragma once

#include <boost/describe.hpp>

#include "platform/ui/component.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// One article of the specials screen: a picture, a title and a text.
class ArticleObject final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(ArticleObject)
 public:
  Weak<RawImage> img;
  Weak<Label> header;
  Weak<Label> body;

  // Shows article `index` of the manager's promotions.
  void ScrollCellIndex(int index) override;

  BOOST_DESCRIBE_CLASS(ArticleObject, (), (img, header, body), (), ())

 protected:
  void OnDisable() override;
};

}  // namespace rorizar
