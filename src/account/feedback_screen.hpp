#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/picture.hpp"
#include "platform/runtime/task.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text_input.hpp"

namespace rorizar {

// A message to the operator with one photo from the gallery. The form keeps its content while
// the customer is away and until the service answers a Send.
class FeedbackScreen final : public Component {
  RORIZAR_COMPONENT(FeedbackScreen)
 public:
  static constexpr const char* kThanksAnimation = "ThanksForFeedbackPopup";
  // How long the thanks panel stays up after a reply.
  static constexpr double kThanksSeconds = 2.5;

  Weak<TextInput> text;
  // What the preview shows while no photo is attached: the preview's own picture when the
  // screen wakes (none: its icon).
  std::shared_ptr<const Picture> buttonImage;
  // The attachment, a JPEG; absent while no photo is attached.
  std::optional<std::string> image;
  Weak<Image> imgPreview;
  // The invitation to attach a photo: it says nothing once one is attached.
  Weak<View> attachHint;
  // On the thanks panel, which is shown while the animation plays.
  Weak<Animator> anim;

  void SendFeedback();
  void ChooseImageFromGallery();
  void PickImage(std::int32_t maxSize);

  BOOST_DESCRIBE_CLASS(FeedbackScreen, (),
                       (text, buttonImage, image, imgPreview, attachHint, anim, SendFeedback,
                        ChooseImageFromGallery, PickImage),
                       (), ())

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Picked(const std::optional<std::string>& path, std::int32_t maxSize);
  Task<void> Attach(std::string path, std::int32_t maxSize, std::uint64_t pick);
  // Thanks the customer once `sending` has been answered, if the screen is still there.
  static Task<void> AwaitAnswer(Weak<FeedbackScreen> self, Task<void> sending);
  void Answered();
  void ShowAttachHint();
  Task<void> ShowThanks();

  std::uint64_t picks_ = 0;
};

}  // namespace rorizar
