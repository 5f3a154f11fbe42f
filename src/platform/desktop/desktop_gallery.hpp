#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gallery.hpp"

namespace rorizar {

// A window in which the person at the desktop chooses one picture file.
class FileChooser {
 public:
  using Chosen = std::function<void(std::optional<std::string> path)>;
  virtual ~FileChooser() = default;
  // Shows the chooser and returns at once; `chosen` runs once, later, with the chosen file or
  // with nothing when the person cancels. False when no chooser can be shown (no display).
  virtual bool Open(const std::string& title, Chosen chosen) = 0;
  // Takes an open chooser away; its `chosen` never runs.
  virtual void Close() = 0;
};

// The desktop's gallery: a file chooser filtered to pictures, which never holds the frame loop;
// the answer is handed over in the completions step of a later frame. A script may answer a
// pick instead of a person: the one open now, or else the next one. Without a chooser the
// gallery is unavailable: the pick is denied and answered with nothing.
class DesktopGallery final : public Gallery {
 public:
  explicit DesktopGallery(std::unique_ptr<FileChooser> chooser = nullptr);
  ~DesktopGallery() override;

  GalleryPermission PickImage(const std::string& title, const std::string& contentType, int maxSize,
                              std::function<void(std::optional<std::string>)> picked) override;
  void DeliverCompletions() override;

  // A scripted answer: a file, or nothing for a cancelled pick.
  void AnswerPick(std::optional<std::string> path);
  bool PickOpen() const { return static_cast<bool>(open_); }

 private:
  using Picked = std::function<void(std::optional<std::string>)>;
  void Finish(std::optional<std::string> path);

  std::unique_ptr<FileChooser> chooser_;
  Picked open_;
  std::optional<std::optional<std::string>> scripted_;
  std::vector<std::pair<Picked, std::optional<std::string>>> answered_;
};

// The chooser of the desktop's toolkit, which loads the toolkit when it is first opened.
std::unique_ptr<FileChooser> MakeDesktopFileChooser();

}  // namespace rorizar
