#include "account/feedback_screen.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "backend/web_handler.hpp"
#include "platform/background_work.hpp"
#include "platform/platform.hpp"
#include "platform/regular_file.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/fade_group.hpp"
#include "platform/ui/view.hpp"
#include "shell/notice.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
namespace {

constexpr std::int32_t kLargestPictureSide = 6000;
// Camera photos of 20 to 48 megapixels are fitted to the largest side first; the limit then
// applies to what is held: the largest fitted photo (6000 x 6000) and the decoder's own work.
constexpr std::size_t kPhotoDecodeBytes = std::size_t{6000} * 6000 * 4 + (std::size_t{16} << 20);
// Beyond any camera's photo: a file this large is not read at all.
constexpr std::size_t kLargestPhotoFileBytes = std::size_t{64} << 20;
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
  ShowAttachHint();
}

void FeedbackScreen::ShowAttachHint() {
  if (View* hint = attachHint.Get()) hint->SetActive(!image.has_value());
}

void FeedbackScreen::SendFeedback() {
  const std::string message = text.Get() != nullptr ? text.Get()->text() : std::string();
  if (message.empty()) {
    platform().log.Warning("Something went fucking wrong");
    ShowNotice(*this, TextId::FeedbackEmpty);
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
  ShowAttachHint();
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
  Spawn(Attach(*path, maxSize, ++picks_));
}

namespace {

// What the background work makes of a picked file.
struct PickedPhoto {
  std::shared_ptr<Picture> picture;
  std::optional<std::string> jpeg;
  std::string error;
};

}  // namespace

Task<void> FeedbackScreen::Attach(std::string path, std::int32_t maxSize, std::uint64_t pick) {
  const Weak<FeedbackScreen> self = WeakAs(this);
  Platform& services = platform();
  auto photo = std::make_shared<PickedPhoto>();
  // Reading, decoding and encoding a camera photo take far longer than a frame, and the file
  // is outside input: it is read only when it is a plain file within the limit.
  std::function<void()> work = [&pictures = services.pictures, path, maxSize, photo] {
    std::optional<std::string> bytes = ReadRegularFile(path, kLargestPhotoFileBytes, photo->error);
    if (!bytes) return;
    // A picture larger than the picker was asked for is decoded to fit before it is encoded.
    photo->picture =
        pictures.DecodeWithin(*bytes, PictureFit{maxSize, kPhotoDecodeBytes}, photo->error);
    if (!photo->picture || photo->picture->Empty()) {
      photo->picture.reset();
      if (photo->error.empty()) photo->error = "the picture has no pixels";
      return;
    }
    // Whatever the file was, the attachment is a fresh JPEG of its pixels: nothing else of the
    // file (its place, camera or owner notes) leaves the device.
    photo->jpeg = pictures.EncodeJpeg(*photo->picture, kAttachmentQuality);
    if (!photo->jpeg) photo->error = "the picture could not be encoded as JPEG";
  };
  Task<void> reading = InBackground(services.background, std::move(work));
  co_await reading;
  FeedbackScreen* screen = self.Get();
  // A later pick replaces this one, whichever finishes first.
  if (screen == nullptr || pick != screen->picks_) co_return;
  Log& log = services.log;
  if (!photo->jpeg) {
    log.Warning("Couldn't load texture from " + path);
    log.Info("The picked file was not attached: " + photo->error);
    ShowNotice(*screen, TextId::PhotoUnusable);
    co_return;
  }
  screen->image = std::move(*photo->jpeg);
  if (Image* preview = screen->imgPreview.Get()) preview->picture = std::move(photo->picture);
  screen->ShowAttachHint();
}

}  // namespace rorizar
