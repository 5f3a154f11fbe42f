#include "platform/desktop/desktop_gallery.hpp"

namespace rorizar {

DesktopGallery::DesktopGallery(std::unique_ptr<FileChooser> chooser)
    : chooser_(std::move(chooser)) {}

DesktopGallery::~DesktopGallery() {
  if (open_ && chooser_) chooser_->Close();
}

GalleryPermission DesktopGallery::PickImage(const std::string& title, const std::string&, int,
                                            Picked picked) {
  // One chooser at a time: a pick made while another is open ends the earlier one as cancelled.
  if (open_) {
    if (chooser_) chooser_->Close();
    Finish(std::nullopt);
  }
  if (scripted_) {
    answered_.emplace_back(std::move(picked), std::move(*scripted_));
    scripted_.reset();
    return GalleryPermission::Granted;
  }
  open_ = std::move(picked);
  // The chooser answers from the toolkit's pump, between frames; the answer waits there for the
  // completions step like every other platform answer.
  if (chooser_ &&
      chooser_->Open(title, [this](std::optional<std::string> path) { Finish(std::move(path)); })) {
    return GalleryPermission::Granted;
  }
  Finish(std::nullopt);
  return GalleryPermission::Denied;
}

void DesktopGallery::Finish(std::optional<std::string> path) {
  if (!open_) return;
  answered_.emplace_back(std::move(open_), std::move(path));
  open_ = nullptr;
}

void DesktopGallery::AnswerPick(std::optional<std::string> path) {
  if (open_) {
    if (chooser_) chooser_->Close();
    Finish(std::move(path));
    return;
  }
  scripted_ = std::move(path);
}

void DesktopGallery::DeliverCompletions() {
  // A callback may pick again; what it starts is delivered in a later frame.
  auto batch = std::move(answered_);
  answered_.clear();
  for (auto& [picked, path] : batch) {
    if (picked) picked(std::move(path));
  }
}

}  // namespace rorizar
