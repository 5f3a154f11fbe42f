/*
 * Drives the feedback form through the account fixture with fake gallery, pictures, background
 * work and network. A picked path is read, decoded, fitted to the size limit and encoded again in
 * the background; the result becomes the attached image and its preview, and sending puts it in
 * one request with the message. The tests hold replies or background work to look at the states in
 * between, then release them and run frames so that the results arrive. What must hold throughout
 * is that a pick which fails leaves the earlier attachment alone, and that the form is emptied by
 * a reply, not by sending.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/image.hpp"
#include "tests/fakes/fake_pictures.hpp"
#include "tests/unit/account/account_fixture.hpp"
#include "tests/unit/store/store_test_folder.hpp"

namespace rorizar::account_test {
namespace {

using fakes::FakePictures;

constexpr const char* kMessage = "FeedbackScreen/Message";
constexpr const char* kPreview = "FeedbackScreen/Attach/Preview";
constexpr const char* kThanks = "FeedbackScreen/Thanks";
constexpr const char* kAttachHint = "FeedbackScreen/AttachHint";

class Feedback : public AccountTest {
 public:
  // The base constructor has already built the client and set the replies, so signing in can
  // happen here; each test starts on the feedback screen with the token "token-1".
  Feedback() { SignedInOn(kFeedbackScreen); }

  // A file in the test's folder holding `bytes`, as the gallery would hand it over. The folder
  // is the test's own: tests run side by side, and one rewriting another's file fails it.
  std::string File(const std::string& name, const std::string& bytes) {
    const auto path = Folder() / ("feedback_" + name);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  const std::filesystem::path& Folder() const { return folder_.path(); }
  // Picks through the attach control and answers the pick with `path`.
  void Pick(std::optional<std::string> path) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
    // its own checks. An empty path stands for a cancelled pick.
    ASSERT_TRUE(client->Tap("FeedbackScreen/Attach"));
    client->Frames(1);
    ASSERT_TRUE(client->fakes.gallery.AnswerPick(std::move(path)));
    // The answer, then the reading off the UI thread, then its result.
    client->Frames(3);
  }
  void Write(const std::string& message) { client->Get<TextInput>(kMessage)->SetText(message); }
  void Send() {
    ASSERT_TRUE(client->Tap("FeedbackScreen/Send"));
    client->Frames(1);
  }
  // Null while no photo is shown. The pointer is borrowed from the image, so it serves to tell
  // whether the same picture object is still in place.
  const Picture* Preview() { return client->Get<Image>(kPreview)->picture.get(); }
  // The JPEG the fake encodes for a picture of one colour.
  static std::string Jpeg(int width, int height, std::uint32_t argb) {
    return FakePictures::Bytes(width, height, argb);
  }

 private:
  store_test::TempFolder folder_;
};

// The parts of a multipart request in a form that can be compared, so one check covers names,
// contents, file names, types and their order.
struct SentPart {
  std::string name, content, fileName, contentType;
  friend bool operator==(const SentPart&, const SentPart&) = default;
};

// A request without a multipart body gives an empty list rather than a failure.
std::vector<SentPart> Parts(const HttpRequest& request) {
  std::vector<SentPart> parts;
  for (const auto& part : request.multipart.value_or(std::vector<MultipartPart>{})) {
    parts.push_back({part.name, part.data, part.fileName, part.contentType});
  }
  return parts;
}

TEST_F(Feedback, APhotoAndAMessageGoInOneRequestPhotoFirstAndTheReplyEmptiesTheForm) {
  // With replies held, the form can be examined after the request has gone and before its answer.
  client->fakes.http.HoldAll(true);
  EXPECT_TRUE(client->Visible(kAttachHint));
  Pick(File("red.png", FakePictures::Bytes(4, 3, 0xFFFF0000u)));
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->Width(), 4);
  EXPECT_FALSE(client->Visible(kAttachHint)) << "still asking for a photo that is attached";
  Write("Водомат не наливает");
  Send();

  ASSERT_EQ(Sent(kFeedbackUrl).size(), 1u);
  const HttpRequest request = Sent(kFeedbackUrl)[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(FakeHttp::Header(request, "Token"), "token-1");
  // The file name sent is "name.jpg" although the picked file was a PNG called red.png: the photo
  // is encoded anew and the customer's own file name does not go out.
  EXPECT_EQ(Parts(request), (std::vector<SentPart>{
                                {"feedbackImage", Jpeg(4, 3, 0xFFFF0000u), "name.jpg", "image/jpg"},
                                {"text", "Водомат не наливает", "", ""}}));
  ASSERT_EQ(client->fakes.pictures.Encodings().size(), 1u);
  EXPECT_EQ(client->fakes.pictures.Encodings()[0].format, FakePictures::Encoding::Format::Jpeg);
  EXPECT_EQ(client->fakes.pictures.Encodings()[0].quality, 100);
  // Until the reply the form keeps its content.
  EXPECT_EQ(client->Text(kMessage), "Водомат не наливает");
  EXPECT_FALSE(client->Visible(kThanks));

  ASSERT_TRUE(client->fakes.http.ReleaseFirst(kFeedbackUrl));
  client->Frames(2);
  EXPECT_EQ(client->Text(kMessage), "");
  EXPECT_EQ(Preview(), nullptr) << "the preview is back to its own look";
  EXPECT_TRUE(client->Visible(kAttachHint));
  EXPECT_FALSE(feedback().image.has_value());
  EXPECT_EQ(client->Get<Animator>(kThanks)->Count("play:ThanksForFeedbackPopup"), 1);
  // The popup was started by the reply; half a second lets its animation bring it into view, and
  // the later run goes half a second past its display time.
  client->RunFor(0.5);
  EXPECT_TRUE(client->Visible(kThanks));
  client->RunFor(FeedbackScreen::kThanksSeconds + 0.5);
  EXPECT_FALSE(client->Visible(kThanks)) << "the thanks are a short confirmation";

  Write("И ещё одно");
  Send();
  ASSERT_EQ(Sent(kFeedbackUrl).size(), 2u);
  // A single text part shows that the first photo was really dropped from the form and is not sent
  // twice.
  EXPECT_EQ(Parts(Sent(kFeedbackUrl)[1]), (std::vector<SentPart>{{"text", "И ещё одно", "", ""}}));
}

TEST_F(Feedback, AnEmptyMessageIsNeverSentAndKeepsThePhoto) {
  Pick(File("blue.png", FakePictures::Bytes(2, 2, 0xFF0000FFu)));
  Send();
  EXPECT_TRUE(Sent(kFeedbackUrl).empty());
  EXPECT_TRUE(client->fakes.log.Contains("Something went fucking wrong"));
  EXPECT_TRUE(client->Visible("PopUp/Message")) << "the customer is told, not only the log";
  EXPECT_EQ(client->Text("PopUp/Message"), "Напишите сообщение.");
  // The photo stays attached, so the customer has only to add the text and send again.
  EXPECT_EQ(feedback().image, Jpeg(2, 2, 0xFF0000FFu));
  EXPECT_NE(Preview(), nullptr);
}

TEST_F(Feedback, PickingAsksTheGalleryForOneJpegOfAtMost6000AndLogsTheOutcome) {
  client->fakes.gallery.SetPermission(GalleryPermission::ShouldAsk);
  // The pick is cancelled because only the question put to the gallery and the logged permission
  // matter here.
  Pick(std::nullopt);
  ASSERT_EQ(client->fakes.gallery.Picks().size(), 1u);
  const auto& pick = client->fakes.gallery.Picks()[0];
  EXPECT_EQ(pick.title, "Select a JPG image");
  EXPECT_EQ(pick.contentType, "image/jpg");
  EXPECT_EQ(pick.maxSize, 6000);
  EXPECT_TRUE(client->fakes.log.Contains("Permission result: ShouldAsk"));
}

TEST_F(Feedback, ACancelledOrFailedPickLeavesTheAttachmentAndPreview) {
  Pick(File("first.png", FakePictures::Bytes(2, 2, 0xFF00FF00u)));
  const auto attached = feedback().image;
  // Kept as a pointer so that the checks below catch a preview rebuilt from the same photo, not
  // only a different one.
  const Picture* shown = Preview();
  ASSERT_TRUE(attached.has_value());

  const struct {
    const char* name;
    std::optional<std::string> path;
    const char* logged;
  } cases[] = {
      {"Cancelled", std::nullopt, nullptr},
      {"NotAPicture", File("notes.txt", "just some text"), "Couldn't load texture from "},
      {"Missing", (Folder() / "feedback_gone.jpg").string(), "Couldn't load texture from "},
      // Beyond what the picture codecs take: refused the same way.
      {"TooLarge", File("huge.png", FakePictures::Bytes(9000, 1, 0xFF000000u)),
       "Couldn't load texture from "},
  };
  // The cancelled case has to come first: the loop does not close the notice that a failed pick
  // opens, and the check that nothing is said would then find it. The 9000 by 1 picture is refused
  // for its side and not its area, as an 8000 by 6000 one is accepted further down.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must find its own lines in the log, not those of the case before.
    client->fakes.log.Clear();
    Pick(c.path);
    // A cancelled pick is logged as well, with nothing after the colon.
    EXPECT_TRUE(client->fakes.log.Contains("Image path: " + c.path.value_or("")));
    if (c.logged) {
      EXPECT_TRUE(client->fakes.log.Contains(c.logged + *c.path));
      EXPECT_TRUE(client->Visible("PopUp/Message"));
      EXPECT_EQ(client->Text("PopUp/Message"), "Не удалось открыть это фото. Выберите другое.");
    } else {
      EXPECT_FALSE(client->Visible("PopUp/Message")) << "a cancelled pick says nothing";
    }
    EXPECT_EQ(feedback().image, attached);
    EXPECT_EQ(Preview(), shown);
  }
}

// The picked file is outside input: only a plain file within the limit is read at all, so a
// FIFO cannot hang the client and a device or a huge file cannot exhaust its memory.
TEST_F(Feedback, OnlyAPlainFileWithinTheLimitIsRead) {
  Pick(File("first.png", FakePictures::Bytes(2, 2, 0xFF00FF00u)));
  const auto attached = feedback().image;
  ASSERT_TRUE(attached.has_value());
  const auto folder = Folder();
  const std::string fifo = (folder / "feedback_fifo.jpg").string();
  // mkfifo fails if the name already exists, so the path is cleared first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (folder / "feedback_zero.jpg").string();
  std::filesystem::remove(zero);
  // The link itself is harmless to look at; reading its target would go on without end. The
  // refusal therefore has to judge what the link leads to.
  std::filesystem::create_symlink("/dev/zero", zero);
  // The folder has a .jpg name, so the ending cannot be what decides.
  const std::string folderPath = (folder / "feedback_folder.jpg").string();
  std::filesystem::create_directories(folderPath);
  // Sparse: it claims 65 MB and takes no disk.
  const std::string huge = File("huge.jpg", "");
  // The limit is 67108864 bytes, which is 64 << 20; 65 << 20 is 68157440, one mebibyte over.
  std::filesystem::resize_file(huge, (std::uintmax_t{65} << 20));
  const std::string linked = (folder / "feedback_link.jpg").string();
  std::filesystem::remove(linked);
  // Links as such are not refused: this one leads to a plain file within the limit and is
  // attached.
  std::filesystem::create_symlink(File("real.png", FakePictures::Bytes(5, 4, 0xFF123456u)), linked);

  const struct {
    const char* name;
    std::string path;
    const char* why;  // nullptr: attached
  } cases[] = {
      {"FIFO", fifo, "not a plain file"},         {"link to a device", zero, "not a plain file"},
      {"folder", folderPath, "not a plain file"}, {"over the limit", huge, "more than 67108864"},
      {"link to a plain file", linked, nullptr},
  };
  // The accepted link is last because the refused cases compare with the first photo, which it
  // replaces.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client->fakes.log.Clear();
    Pick(c.path);
    if (c.why != nullptr) {
      EXPECT_TRUE(client->fakes.log.Contains("Couldn't load texture from " + c.path));
      // The log gives the reason as well as the path, so a refusal for the wrong reason fails
      // here.
      EXPECT_TRUE(client->fakes.log.Contains(c.why));
      EXPECT_EQ(feedback().image, attached);
    } else {
      EXPECT_EQ(feedback().image, Jpeg(5, 4, 0xFF123456u));
    }
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(zero);
}

// The photo is read, decoded and encoded off the UI thread; frames go on meanwhile, and a pick
// made while an earlier one is still being read is the one attached.
TEST_F(Feedback, ThePhotoIsReadOffTheUiThreadAndTheLatestPickWins) {
  // Held work stays queued while frames run, so the frames inside Pick pass without a result.
  client->fakes.background.Hold(true);
  Pick(File("slow.png", FakePictures::Bytes(3, 3, 0xFF101010u)));
  EXPECT_FALSE(feedback().image.has_value()) << "nothing is read in the frame of the pick";
  Pick(File("later.png", FakePictures::Bytes(4, 4, 0xFF202020u)));
  // The second pick does not take the first one's place in the queue: both jobs will run, and the
  // result of the older one has to be discarded.
  EXPECT_EQ(client->fakes.background.Waiting(), 2u);
  client->fakes.background.Hold(false);
  client->Frames(3);
  EXPECT_EQ(feedback().image, Jpeg(4, 4, 0xFF202020u));
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->Width(), 4);
}

TEST_F(Feedback, ASecondPickReplacesTheFirst) {
  Pick(File("one.png", FakePictures::Bytes(2, 2, 0xFF111111u)));
  Pick(File("two.png", FakePictures::Bytes(3, 1, 0xFF222222u)));
  EXPECT_EQ(feedback().image, Jpeg(3, 1, 0xFF222222u));
  EXPECT_EQ(Preview()->Width(), 3);
  Write("Два фото");
  Send();
  ASSERT_EQ(Sent(kFeedbackUrl).size(), 1u);
  // The photo part comes before the text, so the first part is the one to compare.
  EXPECT_EQ(Parts(Sent(kFeedbackUrl)[0]).front().content, Jpeg(3, 1, 0xFF222222u));
}

TEST_F(Feedback, APictureLargerThan6000IsScaledToFitBeforeEncoding) {
  Pick(File("wide.png", FakePictures::Bytes(6600, 30, 0xFF3366CCu)));
  ASSERT_EQ(client->fakes.pictures.Encodings().size(), 1u);
  // 6600 is brought down to 6000, a factor of 10/11; the height of 30 becomes 27.27 and is kept as
  // 27.
  EXPECT_EQ(client->fakes.pictures.Encodings()[0].width, 6000);
  EXPECT_EQ(client->fakes.pictures.Encodings()[0].height, 27);
  EXPECT_EQ(feedback().image, Jpeg(6000, 27, 0xFF3366CCu)) << "averaging one colour keeps it";
}

// Camera photos of 12 to 48 megapixels are attached, fitted to 6000 on the longer side.
TEST_F(Feedback, CameraPhotosAreAttachedFittedTo6000) {
  struct Case {
    int width, height;
    int attachedWidth, attachedHeight;
  };
  // Only 8000 by 6000 is over the limit: 6000/8000 is 0.75, which gives 6000 by 4500. A side of
  // exactly 6000 is left as it is, and the last case has the longer side upright.
  const Case cases[] = {{4032, 3024, 4032, 3024},
                        {5472, 3648, 5472, 3648},
                        {6000, 4000, 6000, 4000},
                        {8000, 6000, 6000, 4500},
                        {3648, 5472, 3648, 5472}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    client->fakes.log.Clear();
    // The fake keeps the encodings of earlier cases, so the count before the pick shows that this
    // one added exactly one.
    const std::size_t before = client->fakes.pictures.Encodings().size();
    Pick(File("camera.jpg", FakePictures::Bytes(c.width, c.height, 0xFF778899u)));
    EXPECT_FALSE(client->fakes.log.Contains("Couldn't load texture"));
    ASSERT_EQ(client->fakes.pictures.Encodings().size(), before + 1);
    EXPECT_EQ(client->fakes.pictures.Encodings().back().width, c.attachedWidth);
    EXPECT_EQ(client->fakes.pictures.Encodings().back().height, c.attachedHeight);
    EXPECT_EQ(feedback().image, Jpeg(c.attachedWidth, c.attachedHeight, 0xFF778899u));
  }
}

TEST_F(Feedback, TheFormSurvivesLeavingAndComingBack) {
  Pick(File("kept.png", FakePictures::Bytes(2, 2, 0xFF444444u)));
  Write("Черновик");
  // Both the draft and the photo must outlive the screen being hidden; the hint stays hidden too,
  // since a photo is still attached.
  manager().SwitchScreen(kSettingsScreen);
  client->Frames(1);
  manager().SwitchScreen(kFeedbackScreen);
  client->Frames(1);
  EXPECT_EQ(client->Text(kMessage), "Черновик");
  EXPECT_EQ(feedback().image, Jpeg(2, 2, 0xFF444444u));
  EXPECT_FALSE(client->Visible(kAttachHint));
}

TEST_F(Feedback, EveryReplyEmptiesTheFormAndThanksAgain) {
  client->fakes.http.HoldAll(true);
  Write("Первое");
  Send();
  // The first reply is still held, so the form is not yet empty and this text replaces the first
  // message. A waiting request does not block another one.
  Write("Второе");
  Send();
  ASSERT_EQ(Sent(kFeedbackUrl).size(), 2u);
  client->fakes.http.ReleaseAll();
  client->Frames(2);
  EXPECT_EQ(client->Text(kMessage), "");
  // The second reply reaches a form that is already empty and must still play the thanks again,
  // once for each message.
  EXPECT_EQ(client->Get<Animator>(kThanks)->Count("play:ThanksForFeedbackPopup"), 2);
}

}  // namespace
}  // namespace rorizar::account_test
