#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/task.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/label.hpp"

namespace rorizar {

// The client's one transient message box: a panel with a text that fades in over every screen,
// stays for a while and fades out. The component sits on the panel itself.
class PopUp final : public Component {
  RORIZAR_COMPONENT(PopUp)
 public:
  Weak<Label> message;
  float defaultTimeToShow = 2;
  // Both are the panel's own, found at creation.
  Weak<FadeGroup> cg;
  Weak<Canvas> canvas;

  // The first pop-up created in `scene`.
  static PopUp* InstanceIn(Scene& scene);

  void ShowMessage(const std::string& textMessage);
  void ShowMessage(const std::string& textMessage, float timeToShow);
  // Stops every timed display and fades the panel out; a tap on the panel runs it.
  void HidePopUp();

  BOOST_DESCRIBE_CLASS(PopUp, (), (message, defaultTimeToShow, cg, canvas, HidePopUp), (), ())

 protected:
  void Awake() override;

 private:
  bool SingletonImplementation();
  void SetMessage(const std::string& textMessage);
  Task<void> ShowPopUp(float timeToWait);
  void Deactivate();

  std::optional<FadeGroup::FadeId> hideFade_;
  // Counts the timed displays started, so the fade-out of an overtaken one leaves the panel up.
  std::uint64_t displays_ = 0;
};

}  // namespace rorizar
