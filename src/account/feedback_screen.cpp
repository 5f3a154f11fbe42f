#include "account/feedback_screen.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/view.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

constexpr std::int32_t kLargestPictureSide = 6000;
// Camera photos of 20 to 48 megapixels are fitted to the largest side first; the limit then
// applies to what is held: the largest fitted photo (6000 x 6000) and the decoder's own work.
constexpr std::size_t kPhotoDecodeBytes = std::size_t{6000} * 6000 * 4 + (std::size_t{16} << 20);
constexpr int kAttachmentQuality = 100;
constexpr float kThanksFadeSeconds = 0.25f;

const char* PermissionName(GalleryPermission permission) {
  switch (permission) {
    case GalleryPermission::Denied:
      return "Denied";
    case GalleryPermission::Granted:
      return "Granted";
    case GalleryPermission::ShouldAsk:
      return "ShouldAsk";
  }
  return "Unknown";
}

}  // namespace

void FeedbackScreen::Awake() {
  if (const Image* preview = imgPreview.Get()) buttonImage = preview->picture;
}

void FeedbackScreen::OnEnable() {
  // A thanks panel left up when the customer went away is not shown again on return.
  if (Animator* animator = anim.Get()) animator->view().SetActive(false);
}

void FeedbackScreen::SendFeedback() {
  const std::string message = text.Get() != nullptr ? text.Get()->text() : std::string();
  if (message.empty()) {
    platform().log.Warning("Something went fucking wrong");
    return;
  }
  WebHandler* web = ScreenContext(*this).FindWeb();
  if (web == nullptr) {
    platform().log.Error("SendFeedback: no backend client; nothing is sent");
    return;
  }
  // The form as it is now; a photo picked while this one is on its way goes with the next Send.
  Spawn(AwaitAnswer(WeakAs(this), web->PostFeedback(message, image)));
}

Task<void> FeedbackScreen::AwaitAnswer(Weak<FeedbackScreen> self, Task<void> sending) {
  co_await sending;
  if (FeedbackScreen* screen = self.Get()) screen->Answered();
}

void FeedbackScreen::Answered() {
  if (TextInput* field = text.Get()) field->SetText("");
  image.reset();
  if (Image* preview = imgPreview.Get()) preview->picture = buttonImage;
  if (Animator* animator = anim.Get()) {
    animator->Play(kThanksAnimation);
    // Restarted by every reply, so the panel stays up for the whole time after the last one.
    StopRoutines();
    StartRoutine(ShowThanks());
  }
}

Task<void> FeedbackScreen::ShowThanks() {
  // A routine of this screen: it ends when the screen is left or destroyed, so `this` outlives
  // every resumption.
  View& panel = anim.Get()->view();
  panel.SetActive(true);
  FadeGroup* fade = panel.GetComponent<FadeGroup>();
  if (fade != nullptr) {
    fade->KillAll();
    fade->alpha = 0;
    fade->FadeTo(1, kThanksFadeSeconds);
  }
  SecondsWait hold = Seconds(kThanksSeconds);
  co_await hold;
  if (fade != nullptr) {
    fade->FadeTo(0, kThanksFadeSeconds);
    SecondsWait fading = Seconds(kThanksFadeSeconds);
    co_await fading;
  }
  panel.SetActive(false);
}

void FeedbackScreen::ChooseImageFromGallery() {
  PickImage(kLargestPictureSide);
}

void FeedbackScreen::PickImage(std::int32_t maxSize) {
  const Weak<FeedbackScreen> self = WeakAs(this);
  Log& log = platform().log;
  const GalleryPermission permission =
      platform().gallery.PickImage("Select a JPG image", "image/jpg", maxSize,
                                   [self, maxSize, &log](std::optional<std::string> path) {
                                     log.Info("Image path: " + path.value_or(""));
                                     if (FeedbackScreen* screen = self.Get())
                                       screen->Picked(path, maxSize);
                                   });
  log.Info(std::string("Permission result: ") + PermissionName(permission));
}

void FeedbackScreen::Picked(const std::optional<std::string>& path, std::int32_t maxSize) {
  // Cancelled: the attachment and the preview stay as they were.
  if (!path) return;
  Log& log = platform().log;
  const auto bytes = platform().app.ReadFile(*path);
  std::string error = "the file cannot be read";
  std::shared_ptr<Picture> picture;
  // A picture larger than the picker was asked for is decoded to fit before it is encoded.
  if (bytes) {
    picture =
        platform().pictures.DecodeWithin(*bytes, PictureFit{maxSize, kPhotoDecodeBytes}, error);
  }
  if (!picture || picture->Empty()) {
    log.Warning("Couldn't load texture from " + *path);
    log.Info("The picked file was not attached: " + error);
    return;
  }
  // Whatever the file was, the attachment is a fresh JPEG of its pixels: nothing else of the
  // file (its place, camera or owner notes) leaves the device.
  auto jpeg = platform().pictures.EncodeJpeg(*picture, kAttachmentQuality);
  if (!jpeg) {
    log.Warning("Couldn't load texture from " + *path);
    log.Info("The picked picture could not be encoded as JPEG; it was not attached");
    return;
  }
  image = std::move(*jpeg);
  if (Image* preview = imgPreview.Get()) preview->picture = std::move(picture);
}

}  // namespace rorizar
