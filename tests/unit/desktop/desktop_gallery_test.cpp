/*
 * Drives DesktopGallery through a fake chooser and checks when an image pick is answered and with
 * what. PickImage opens the chooser and returns a permission, the test then plays the person or
 * the script, and DeliverCompletions hands the result to the caller's callback. Answers arrive
 * only at that last step, so the tests look at the collected answers before and after it. The
 * gallery owns the chooser, and the tests keep a plain reference to it for as long as the gallery
 * lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_gallery.hpp"

namespace rorizar {
namespace {

// A chooser the test answers by hand, as the toolkit's pump would between frames.
class HandChooser final : public FileChooser {
 public:
  explicit HandChooser(bool shown) : shown_(shown) {}
  bool Open(const std::string& title, Chosen chosen) override {
    titles.push_back(title);
    // A refused Open records the title but drops the callback, so the gallery has to answer such a
    // pick itself.
    if (!shown_) return false;
    chosen_ = std::move(chosen);
    return true;
  }
  void Close() override {
    ++closed;
    // Closing forgets the callback without calling it; the cancelled answer has to come from the
    // gallery.
    chosen_ = nullptr;
  }
  void Choose(std::optional<std::string> path) {
    ASSERT_TRUE(chosen_) << "no chooser is open";
    // The callback leaves the member before it runs, so a callback that opens the chooser again
    // would not have its new one wiped. The explicit null is needed because a moved-from
    // std::function has no specified state.
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    chosen(std::move(path));
  }
  std::vector<std::string> titles;
  int closed = 0;

 private:
  bool shown_;
  Chosen chosen_;
};

struct Answers {
  std::vector<std::optional<std::string>> got;
  std::function<void(std::optional<std::string>)> Take() {
    // The callback points at this object, so the Answers must still exist when the completions are
    // delivered.
    return [this](std::optional<std::string> path) { got.push_back(std::move(path)); };
  }
};

TEST(DesktopGallery, TheChoosersAnswerWaitsForTheCompletionsStep) {
  auto owned = std::make_unique<HandChooser>(true);
  HandChooser& chooser = *owned;
  DesktopGallery gallery(std::move(owned));
  Answers answers;
  EXPECT_EQ(gallery.PickImage("Select a JPG image", "image/jpg", 6000, answers.Take()),
            GalleryPermission::Granted);
  EXPECT_EQ(chooser.titles, std::vector<std::string>{"Select a JPG image"});
  gallery.DeliverCompletions();
  EXPECT_TRUE(answers.got.empty()) << "nothing is chosen yet, and nothing waits for it";

  chooser.Choose("/home/a/cat.png");
  EXPECT_TRUE(answers.got.empty()) << "answered from the pump, handed over in the frame";
  gallery.DeliverCompletions();
  EXPECT_EQ(answers.got, (std::vector<std::optional<std::string>>{"/home/a/cat.png"}));
  EXPECT_FALSE(gallery.PickOpen());
}

TEST(DesktopGallery, WithoutADisplayThePickIsDeniedAndAnsweredWithNothing) {
  for (bool hasChooser : {false, true}) {
    SCOPED_TRACE(hasChooser ? "a chooser that cannot be shown" : "no chooser at all");
    DesktopGallery gallery(hasChooser ? std::make_unique<HandChooser>(false) : nullptr);
    Answers answers;
    EXPECT_EQ(gallery.PickImage("t", "image/jpg", 6000, answers.Take()), GalleryPermission::Denied);
    EXPECT_TRUE(answers.got.empty());
    gallery.DeliverCompletions();
    EXPECT_EQ(answers.got, (std::vector<std::optional<std::string>>{std::nullopt}));
  }
}

TEST(DesktopGallery, AScriptAnswersTheOpenPickOrElseTheNextOne) {
  auto owned = std::make_unique<HandChooser>(true);
  HandChooser& chooser = *owned;
  DesktopGallery gallery(std::move(owned));
  Answers answers;

  // Open first: the script's answer takes the chooser away and stands in for the person's.
  gallery.PickImage("t", "image/jpg", 6000, answers.Take());
  gallery.AnswerPick("/tmp/one.jpg");
  EXPECT_EQ(chooser.closed, 1);
  gallery.DeliverCompletions();

  // Answered before: the next pick shows no chooser at all, even without a display.
  gallery.AnswerPick(std::nullopt);
  EXPECT_EQ(gallery.PickImage("t", "image/jpg", 6000, answers.Take()), GalleryPermission::Granted);
  // Still one title, the one from the first pick: the stored answer was used without calling Open.
  EXPECT_EQ(chooser.titles.size(), 1u);
  gallery.DeliverCompletions();

  // Used once: the pick after that is the person's again.
  gallery.PickImage("t", "image/jpg", 6000, answers.Take());
  EXPECT_EQ(chooser.titles.size(), 2u);
  // The third pick is still open, so only the first two have answers.
  EXPECT_EQ(answers.got, (std::vector<std::optional<std::string>>{"/tmp/one.jpg", std::nullopt}));
}

TEST(DesktopGallery, ASecondPickEndsTheFirstAsCancelled) {
  auto owned = std::make_unique<HandChooser>(true);
  HandChooser& chooser = *owned;
  DesktopGallery gallery(std::move(owned));
  Answers first, second;
  gallery.PickImage("t", "image/jpg", 6000, first.Take());
  gallery.PickImage("t", "image/jpg", 6000, second.Take());
  EXPECT_EQ(chooser.closed, 1);
  chooser.Choose("/tmp/two.jpg");
  gallery.DeliverCompletions();
  // One delivery settles both picks, and each answer goes to its own callback: nothing for the
  // replaced pick, the path for the new one.
  EXPECT_EQ(first.got, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(second.got, (std::vector<std::optional<std::string>>{"/tmp/two.jpg"}));
}

}  // namespace
}  // namespace rorizar
