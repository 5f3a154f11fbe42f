#pragma once

#include <boost/describe.hpp>
#include <string>

#include "platform/ui/component.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// Shows the text kept under a key of the local store whenever its element is shown; with the
// key missing the label keeps what it showed.
class DisplayInfoFromStore final : public Component {
  RORIZAR_COMPONENT(DisplayInfoFromStore)
 public:
  Weak<Label> text;  // unset: the label of this component's own element
  std::string store_key;

  BOOST_DESCRIBE_CLASS(DisplayInfoFromStore, (), (text, store_key), (), ())

 protected:
  void OnEnable() override;
};

}  // namespace rorizar
