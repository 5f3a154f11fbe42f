#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gallery.hpp"

namespace rorizar::fakes {

// A gallery picker: PickImage answers at once with the permission outcome the test set, and
// the pick stays open until the test answers it with a path or with nothing. The answer runs in
// the next completions step.
class FakeGallery final : public Gallery {
 public:
  struct PickCall {
    std::string title;
    std::string contentType;
    int maxSize;
  };

  GalleryPermission PickImage(const std::string& title, const std::string& contentType, int maxSize,
                              std::function<void(std::optional<std::string>)> picked) override {
    picks_.push_back(PickCall{title, contentType, maxSize});
    open_.push_back(std::move(picked));
    return permission_;
  }

  void DeliverCompletions() override {
    auto batch = std::move(answered_);
    answered_.clear();
    for (auto& [picked, path] : batch) {
      if (picked) picked(std::move(path));
    }
  }

  void SetPermission(GalleryPermission permission) { permission_ = permission; }
  // Answers the oldest open pick; false when none is open.
  bool AnswerPick(std::optional<std::string> path) {
    if (open_.empty()) return false;
    answered_.emplace_back(std::move(open_.front()), std::move(path));
    open_.pop_front();
    return true;
  }
  std::size_t OpenPicks() const { return open_.size(); }
  const std::vector<PickCall>& Picks() const { return picks_; }

 private:
  GalleryPermission permission_ = GalleryPermission::Granted;
  std::vector<PickCall> picks_;
  std::deque<std::function<void(std::optional<std::string>)>> open_;
  std::deque<std::pair<std::function<void(std::optional<std::string>)>, std::optional<std::string>>>
      answered_;
};

}  // namespace rorizar::fakes
